/*
 * Modal dialog asking for an account's roaming range: one of three kinds and, for a group or a
 * fixed extension, a number. ask builds the dialog, calls setChoice with the current range and
 * digit limit, runs it and returns m_result. Only confirm fills m_result, so a cancelled or closed
 * dialog yields nullopt. Every change of kind goes through kindChosen, which restores the opened
 * number only for the kind the dialog opened with and disables the field for Everywhere.
 */
#include "params/accounts/TFormRoam.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "core/TextHelpers.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using Kind = AccEdit::RoamChoice::Kind;

TFormRoam::TFormRoam(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormRoam"));
    setWindowTitle(QStringLiteral("漫游范围"));

    m_everywhere = new QRadioButton(QStringLiteral("全局漫游[&G]"), this);
    m_everywhere->setObjectName(QStringLiteral("RadioAll"));
    m_group = new QRadioButton(QStringLiteral("组内漫游[&D]"), this);
    m_group->setObjectName(QStringLiteral("RadioGroup"));
    m_fixed = new QRadioButton(QStringLiteral("固定分机[&F]"), this);
    m_fixed->setObjectName(QStringLiteral("RadioFix"));
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(m_everywhere);
    kinds->addButton(m_group);
    kinds->addButton(m_fixed);
    // buttonClicked fires on user clicks only, so setChoice calls kindChosen itself after checking
    // a button in code.
    connect(kinds, &QButtonGroup::buttonClicked, this, [this] { kindChosen(); });

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("LabelFix"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditFix"));
    // The validator accepts digits only, empty text included; the length limit comes from
    // setChoice.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    m_label->setBuddy(m_edit);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("BitBtnOk"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(m_ok, &QPushButton::clicked, this, &TFormRoam::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_everywhere);
    layout->addWidget(m_group);
    layout->addWidget(m_fixed);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    // Starts on a default-constructed choice and seven digits until a caller sets the real ones.
    setChoice({}, 7);
}

void TFormRoam::setChoice(const AccEdit::RoamChoice &current, int digits)
{
    m_opened = current;
    // Clearing the old result keeps a reused dialog from reporting an earlier confirmation.
    m_result.reset();
    // A digit count of zero or less still lets the field take one digit.
    m_edit->setMaxLength(qMax(1, digits));
    // Any kind other than Group or Fixed opens on the everywhere button.
    QRadioButton *button = current.kind == Kind::Group ? m_group : current.kind == Kind::Fixed ? m_fixed : m_everywhere;
    button->setChecked(true);
    kindChosen();
}

Kind TFormRoam::kind() const
{
    if (m_group->isChecked())
        return Kind::Group;
    if (m_fixed->isChecked())
        return Kind::Fixed;
    return Kind::Everywhere;
}

void TFormRoam::kindChosen()
{
    const Kind k = kind();
    // The field shows the number the dialog opened with for that kind of range.
    m_edit->setText(k == m_opened.kind ? m_opened.number : QString());
    m_edit->setEnabled(k != Kind::Everywhere);
    m_label->setText(k == Kind::Group ? QStringLiteral("[&S]请输入中继组") : QStringLiteral("[&S]请输入分机弹编"));
    if (k != Kind::Everywhere)
        m_edit->setFocus();
}

void TFormRoam::confirm()
{
    const Kind k = kind();
    // For Everywhere the number is always empty, whatever the field still holds.
    const QString number = k == Kind::Everywhere ? QString() : m_edit->text().trimmed();
    // Only a group number is range-checked, and an empty one passes; a fixed extension is taken as
    // typed. For example 16, or text Num::dec cannot read, keeps the dialog open with the text
    // selected, while 15 is accepted.
    if (k == Kind::Group && !number.isEmpty()) {
        const auto group = Num::dec(number);
        if (!group || *group < 0 || *group > 15) {
            ShowMessage(QStringLiteral("组号只能是0到15的数字！"), AppInfo::title(), Prompter::Icon::Warning);
            m_edit->setFocus();
            m_edit->selectAll();
            return;
        }
    }
    // The choice stores the trimmed text, not the parsed group number.
    m_result = AccEdit::RoamChoice{k, number};
    accept();
}

std::optional<AccEdit::RoamChoice> TFormRoam::ask(const AccEdit::RoamChoice &current, int digits, QWidget *parent)
{
    // The dialog lives on the stack and is destroyed when ask returns; the result is copied out
    // before that.
    TFormRoam dialog(parent);
    dialog.setChoice(current, digits);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}
