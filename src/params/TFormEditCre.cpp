/*
 * Asks for a deposit amount and an action. The set and add buttons each store their action with
 * the field's text in m_entry and accept the dialog, while cancel rejects it. ask() runs the
 * dialog modally and returns m_entry only when the dialog was accepted.
 */
#include "params/TFormEditCre.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFormEditCre::TFormEditCre(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormEditCre"));
    setWindowTitle(QStringLiteral("押金设置"));

    auto *label = new QLabel(QStringLiteral("请输入押金金额"), this);
    m_edit = new QLineEdit(QStringLiteral("0.00"), this);
    m_edit->setObjectName(QStringLiteral("EditCre"));
    m_edit->setMaxLength(12);
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), m_edit));
    label->setBuddy(m_edit);

    m_set = new QPushButton(QStringLiteral("设置押金 &S"), this);
    m_set->setObjectName(QStringLiteral("BitBtnSet"));
    m_set->setDefault(true);
    m_add = new QPushButton(QStringLiteral("增加押金 &A"), this);
    m_add->setObjectName(QStringLiteral("BitBtnAdd"));
    m_cancel = new QPushButton(QStringLiteral("取消 ESC"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(m_set, &QPushButton::clicked, this, [this] { finish(DepositEntry::Action::Set); });
    connect(m_add, &QPushButton::clicked, this, [this] { finish(DepositEntry::Action::Add); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_set);
    buttons->addWidget(m_add);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
}

void TFormEditCre::setAmount(const QString &text)
{
    // The text is cut to the field's 12-character limit. Clearing m_entry means a reused dialog
    // reports no earlier choice until a button closes it again.
    m_edit->setText(text.left(m_edit->maxLength()));
    m_edit->selectAll();
    m_entry.reset();
}

void TFormEditCre::finish(DepositEntry::Action action)
{
    m_entry = DepositEntry{action, m_edit->text()};
    accept();
}

std::optional<DepositEntry> TFormEditCre::ask(const QString &initial, QWidget *parent)
{
    TFormEditCre dialog(parent);
    dialog.setAmount(initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.entry();
}
