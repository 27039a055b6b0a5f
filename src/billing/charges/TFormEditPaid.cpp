/*
 * Asks how to settle the queried records. Each choice button stores its SettleMode in m_choice and
 * accepts; Cancel rejects and leaves m_choice empty. The counts beside the buttons are filled in
 * later through setCounts, possibly while the dialog is already open.
 */
#include "billing/charges/TFormEditPaid.h"

#include "billing/charges/ChargeTexts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TFormEditPaid::TFormEditPaid(bool mayDelete, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormEditPaid"));
    setWindowTitle(QStringLiteral("话单结算"));

    m_keep = new QPushButton(QStringLiteral("结算后保留"), this);
    m_keep->setObjectName(QStringLiteral("ButtonKeep"));
    m_delete = new QPushButton(QStringLiteral("结算后删除"), this);
    m_delete->setObjectName(QStringLiteral("ButtonDelete"));
    // Without the right to delete, the delete choice stays visible but cannot be pressed.
    m_delete->setEnabled(mayDelete);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Cancel is the default button, so pressing Enter settles nothing.
    m_cancel->setDefault(true);

    auto *layout = new QGridLayout(this);
    const auto explain = [this](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        return label;
    };
    layout->addWidget(m_keep, 0, 0);
    layout->addWidget(explain(ChargeTexts::keepExplained()), 0, 1);
    layout->addWidget(m_delete, 1, 0);
    layout->addWidget(explain(ChargeTexts::deleteExplained()), 1, 1);
    layout->addWidget(m_cancel, 2, 0);
    m_keepCount = new QLabel(this);
    m_keepCount->setObjectName(QStringLiteral("LabelKeepCount"));
    m_deleteCount = new QLabel(this);
    m_deleteCount->setObjectName(QStringLiteral("LabelDeleteCount"));
    layout->addWidget(m_keepCount, 0, 2);
    layout->addWidget(m_deleteCount, 1, 2);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(420);

    connect(m_keep, &QPushButton::clicked, this, [this] {
        m_choice = ChargeWrites::SettleMode::Keep;
        accept();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        m_choice = ChargeWrites::SettleMode::Delete;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormEditPaid::setCounts(qint64 keepCount, const QString &keepAmount, qint64 deleteCount,
                              const QString &deleteAmount)
{
    // A negative count means the count is not known yet and leaves the label empty; 0 is shown
    // through settleCount like any other count.
    m_keepCount->setText(keepCount < 0 ? QString() : ChargeTexts::settleCount(keepCount, keepAmount));
    m_deleteCount->setText(deleteCount < 0 ? QString() : ChargeTexts::settleCount(deleteCount, deleteAmount));
}
