#pragma once

#include "billing/charges/ChargeWrites.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

// "话单结算": keep the queried records and mark them settled, delete them, or cancel.
// Deleting is offered only to an operator who holds the rights 86 and 91.
class TFormEditPaid : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEditPaid(bool mayDelete, QWidget *parent = nullptr);
    // What each choice would settle: shown beside its button (LabelKeepCount,
    // LabelDeleteCount); a negative count leaves the label empty.
    void setCounts(qint64 keepCount, const QString &keepAmount, qint64 deleteCount, const QString &deleteAmount);
    QLabel *keepCountLabel() const { return m_keepCount; }
    QLabel *deleteCountLabel() const { return m_deleteCount; }

    // The choice after exec(); nullopt for "取消".
    std::optional<ChargeWrites::SettleMode> choice() const { return m_choice; }

    QPushButton *keepButton() const { return m_keep; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    std::optional<ChargeWrites::SettleMode> m_choice;
    QPushButton *m_keep = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_keepCount = nullptr;
    QLabel *m_deleteCount = nullptr;
};
