#pragma once

#include "billing/tariffs/EditableRowsModel.h"
#include "billing/tariffs/TariffRow.h"

class WriteLedger;

// The rows of PabxFee as the grid GridFee shows them (the page's query), with the one row
// the operator is editing or adding (see EditableRowsModel). A reading of the table after
// a message of the exchange keeps the typed values of the edited row and takes its state.
//
// Columns are TariffColumns; CSindex and State are hidden by the page. Money shows as
// "0.00", AddPercent as "0%", the type by its name; the text colour follows the state.
// The write ledger drives that state beyond the table: a row whose write ("72") or delete
// ("74") the exchange did not answer within the answer time keeps its state colour and
// gets the background of an unconfirmed write and the tooltip "交换机未应答".
class TariffModel : public EditableRowsModel<TariffRow>
{
    Q_OBJECT
public:
    enum Role {
        StateRole = Qt::UserRole + 1, // int: the row's synchronisation state
        TextColorRole,                // QString "#RRGGBB", empty for the normal colour
    };

    explicit TariffModel(QObject *parent = nullptr);

    // Reads the table again in the current order. False (rows kept) on a database error.
    bool reload();
    // Sorts by a grid column and reads again.
    bool sortBy(int column, Qt::SortOrder order);

    int rowOfIndex(int csIndex) const { return rowOfKey(csIndex); }

    // The write ledger (not owned; nullptr: none).
    void setLedger(WriteLedger *ledger);
    // The row's write or delete is unconfirmed.
    bool isUnconfirmed(int row) const;

    static QString shownText(const TariffRow &row, int column);
    static QString textColor(int state);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // The edit ended because its row is gone from the table.
    void editDropped();

protected:
    QVariant caption(int column) const override;

private:
    WriteLedger *m_ledger = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
