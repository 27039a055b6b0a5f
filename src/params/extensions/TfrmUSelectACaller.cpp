/*
 * Lets the operator pick a forward target. Two radio buttons in a button group, whose ids are
 * ForwardChoice modes, select an extension or an outside transfer group, and a digit-only edit
 * holds the number. setChoice loads a choice and clears the stored answer. 确定 stores choice() as
 * the answer before accepting; 取消 rejects and leaves the answer empty.
 */
#include "params/extensions/TfrmUSelectACaller.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using Choice = ExtEdit::ForwardChoice;

TfrmUSelectACaller::TfrmUSelectACaller(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmUSelectACaller"));
    setWindowTitle(QStringLiteral("选择模式"));

    m_modes = new QButtonGroup(this);
    auto *inside = new QRadioButton(QStringLiteral("内线分机"), this);
    inside->setObjectName(QStringLiteral("RadioInside"));
    auto *outside = new QRadioButton(QStringLiteral("外线转移组（1~4）"), this);
    outside->setObjectName(QStringLiteral("RadioOutside"));
    // The group ids are the Choice modes themselves, so checkedId maps straight back to a mode in
    // choice().
    m_modes->addButton(inside, Choice::Extension);
    m_modes->addButton(outside, Choice::OutsideGroup);
    m_spare = new QRadioButton(QStringLiteral("其他备用"), this);
    m_spare->setObjectName(QStringLiteral("RadioSpare"));
    // The spare button is outside the group and disabled, so it can never become the checked mode.
    m_spare->setEnabled(false);

    auto *label = new QLabel(QStringLiteral("[&S]请输入线路号"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditLine"));
    m_edit->setMaxLength(4);
    // Only digits pass the validator, empty included; together with the length limit, "12a" cannot
    // be entered and "12345" stops at "1234".
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    label->setBuddy(m_edit);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("BitBtnOk"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_result = choice();
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(inside);
    layout->addWidget(outside);
    layout->addWidget(m_spare);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    // Starts from a default-constructed choice, with no answer stored.
    setChoice({});
}

void TfrmUSelectACaller::setChoice(const Choice &choice)
{
    m_result.reset();
    // Any mode other than OutsideGroup is shown as Extension.
    m_modes->button(choice.mode == Choice::OutsideGroup ? Choice::OutsideGroup : Choice::Extension)->setChecked(true);
    m_edit->setText(choice.number);
    // Selecting the whole text lets the operator's typing replace the old number.
    m_edit->selectAll();
    m_edit->setFocus();
}

Choice TfrmUSelectACaller::choice() const
{
    // With no button checked, checkedId is -1 and the choice falls back to Extension.
    return {m_modes->checkedId() == Choice::OutsideGroup ? Choice::OutsideGroup : Choice::Extension, m_edit->text()};
}

QRadioButton *TfrmUSelectACaller::modeButton(int mode) const
{
    return qobject_cast<QRadioButton *>(m_modes->button(mode));
}
