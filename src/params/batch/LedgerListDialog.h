#pragma once

#include <QDialog>

class LedgerListModel;
class QPushButton;
class QTableView;
class WriteLedger;

// "未确认的设置": the writes the exchange did not confirm or refused (LedgerListModel),
// with "重发" (each selected entry's command again, under the right that guards its field,
// only while the link is up) and "忽略" (the selected entries go, each with a row in the
// operation log). Not modal; it follows the ledger while open.
class LedgerListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LedgerListDialog(WriteLedger &ledger, QWidget *parent = nullptr);

    QTableView *table() const { return m_table; }
    LedgerListModel *model() const { return m_model; }
    QPushButton *resendButton() const { return m_resend; }
    QPushButton *ignoreButton() const { return m_ignore; }

    // The buttons' work, on the selected rows.
    void resendSelected();
    void ignoreSelected();

private:
    QList<quint64> selectedIds() const;
    void updateButtons();

    WriteLedger &m_ledger;
    LedgerListModel *m_model;
    QTableView *m_table;
    QPushButton *m_resend;
    QPushButton *m_ignore;
};
