/*
 * Builds the login dialog and makes it the program's way of asking for a login. The operator list
 * and the work-number list are filled from the same choices in the same order, so one index names
 * an entry in both. There is also a hidden password field and a button that calls ChangePassword.
 * DialogLoginAsker shows the dialog modally over the active window and hands back the chosen index
 * and the typed password. installAsLoginAsker registers one such asker for the program's lifetime.
 */
#include "operators/TFormEditReg.h"

#include "operators/LoginFlow.h"
#include "operators/PasswordHash.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// AskLogin's dialog in the windowed program.
class DialogLoginAsker : public LoginAsker
{
public:
    bool ask(const QList<LoginChoice> &choices, int preselected, bool canChangePassword, int &chosen,
             QString &password) override
    {
        TFormEditReg dialog(choices, preselected, canChangePassword, QApplication::activeWindow());
        // Cancel or closing the window returns false and leaves chosen and password untouched.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // This may be -1 when the dialog is accepted with no entry selected.
        chosen = dialog.chosenIndex();
        password = dialog.password();
        return true;
    }
};

} // namespace

TFormEditReg::TFormEditReg(const QList<LoginChoice> &choices, int preselected, bool canChangePassword,
                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormEditReg"));
    setWindowTitle(QStringLiteral("密码验证"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("ComboName"));
    m_id = new QComboBox(this);
    m_id->setObjectName(QStringLiteral("ComboID"));
    for (const LoginChoice &c : choices) {
        m_name->addItem(c.name);
        m_id->addItem(c.workNumber);
    }
    m_pass = new QLineEdit(this);
    m_pass->setObjectName(QStringLiteral("EditPass"));
    m_pass->setEchoMode(QLineEdit::Password);
    m_pass->setMaxLength(PasswordHash::MaxLength);

    auto *nameLabel = new QLabel(QStringLiteral("操作者[&O]"), this);
    // Buddies let the & letters in the labels move focus to the paired control.
    nameLabel->setBuddy(m_name);
    auto *idLabel = new QLabel(QStringLiteral("工号[&I]"), this);
    idLabel->setBuddy(m_id);
    auto *passLabel = new QLabel(QStringLiteral("密码[&P]"), this);
    passLabel->setBuddy(m_pass);

    m_change = new QPushButton(QStringLiteral("密码修改"), this);
    m_change->setObjectName(QStringLiteral("ButtonPass"));
    m_change->setEnabled(canChangePassword);
    // Only OK is the default button, so Enter in the password field accepts the dialog rather than
    // pressing another button.
    m_change->setAutoDefault(false);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    cancel->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(idLabel, 1, 0);
    grid->addWidget(m_id, 1, 1);
    grid->addWidget(passLabel, 2, 0);
    grid->addWidget(m_pass, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_change);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Picking in either list calls choose, which moves both lists to the same index.
    connect(m_name, &QComboBox::activated, this, &TFormEditReg::choose);
    connect(m_id, &QComboBox::activated, this, &TFormEditReg::choose);
    connect(m_change, &QPushButton::clicked, this, [] { ChangePassword(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A preselected index outside the choices gives -1, so no entry is shown; the work-number list
    // then follows the name list's index.
    m_name->setCurrentIndex(preselected >= 0 && preselected < choices.size() ? preselected : -1);
    m_id->setCurrentIndex(m_name->currentIndex());
    m_pass->setFocus();

    // The size is settled first so that rect() is final when the dialog is centred on the primary
    // screen's free area.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormEditReg::choose(int index)
{
    m_name->setCurrentIndex(index);
    m_id->setCurrentIndex(index);
    m_pass->setFocus();
}

int TFormEditReg::chosenIndex() const
{
    return m_name->currentIndex();
}

QString TFormEditReg::password() const
{
    return m_pass->text();
}

void TFormEditReg::installAsLoginAsker()
{
    // A function-local static outlives every dialog, so the pointer given to install stays valid;
    // repeated calls install the same object.
    static DialogLoginAsker asker;
    LoginAsker::install(&asker);
}
