/*
 * Lets the operator choose how a hot line is handled. Four radio buttons, whose group ids 0-3 are
 * the modes, sit beside an edit for the number, which is enabled only in the Extension mode.
 * setChoice loads a choice and clears the answer. confirm, reached by the button or by Enter in
 * the edit, stores choice() and accepts.
 */
#include "params/extensions/TfrmUextCall.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using Choice = ExtEdit::HotLineChoice;

TfrmUextCall::TfrmUextCall(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmUextCall"));
    setWindowTitle(QStringLiteral("请输入设置方式"));

    auto *box = new QGroupBox(QStringLiteral("处理方式"), this);
    box->setObjectName(QStringLiteral("RadioGroupMode"));
    auto *boxLayout = new QVBoxLayout(box);
    m_modes = new QButtonGroup(this);
    static const char16_t *const names[] = {u"内部分机", u"自动出局", u"虚拟号码", u"清除设置"};
    for (int mode = 0; mode < 4; ++mode) {
        auto *button = new QRadioButton(QString::fromUtf16(names[mode]), box);
        button->setObjectName(QStringLiteral("RadioMode%1").arg(mode));
        m_modes->addButton(button, mode);
        boxLayout->addWidget(button);
    }
    // idClicked fires only on the user's clicks, which is why setChoice calls modeChosen itself.
    connect(m_modes, &QButtonGroup::idClicked, this, [this] { modeChosen(); });

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditExt"));
    m_edit->setMaxLength(8);
    connect(m_edit, &QLineEdit::returnPressed, this, &TfrmUextCall::confirm);

    m_ok = new QPushButton(QStringLiteral("确认"), this);
    m_ok->setObjectName(QStringLiteral("BitBtnOk"));
    // With autoDefault off, the button does not become the default for Enter; Enter in the edit
    // confirms through returnPressed instead.
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TfrmUextCall::confirm);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    setChoice({});
}

void TfrmUextCall::setChoice(const Choice &choice)
{
    m_result.reset();
    // The mode is clamped to an existing button, e.g. 7 checks 清除设置 (3) and -2 checks 内部分机 (0).
    QAbstractButton *button = m_modes->button(qBound(0, choice.mode, 3));
    button->setChecked(true);
    // A number is only shown for the Extension mode; every other mode empties the edit.
    m_edit->setText(choice.mode == Choice::Extension ? choice.number : QString());
    modeChosen();
}

Choice TfrmUextCall::choice() const
{
    // qMax turns -1, meaning no button is checked, into mode 0.
    const int mode = qMax(0, m_modes->checkedId());
    // Modes other than Extension always return an empty number, whatever the disabled edit still
    // holds.
    return {mode, mode == Choice::Extension ? m_edit->text() : QString()};
}

QRadioButton *TfrmUextCall::modeButton(int mode) const
{
    return qobject_cast<QRadioButton *>(m_modes->button(mode));
}

void TfrmUextCall::modeChosen()
{
    const bool extension = m_modes->checkedId() == Choice::Extension;
    m_edit->setEnabled(extension);
    // The text is selected so that typing replaces the old number.
    if (extension)
        m_edit->selectAll();
}

void TfrmUextCall::confirm()
{
    m_result = choice();
    accept();
}
