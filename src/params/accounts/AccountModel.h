#pragma once

#include "params/TableExtensionDirectory.h"
#include "link/LinkTypes.h"
#include "params/accounts/AccCodec.h"
#include "params/accounts/AccRecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <functional>

class ExtensionDirectory;

// The account array: 512 records indexed by account index, kept in step with table
// AcCount, and at the same time the model of the grid GridAcc (row = account index,
// columns addressed by key, see AccGrid), so that grid and array cannot disagree.
//
// Every value reported by the exchange goes through decode(): the table row first (bound
// UPDATEs, all columns of the value or none), then the record and the grid. When the table
// update fails the record stays as it was. An index outside 0 .. accounts() - 1 never
// touches a record. Only the Info column is edited in place (setData); it is stored at once.
class AccountModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        TickRole = Qt::UserRole + 1, // bool: the tick picture is drawn in the cell
        TextColorRole,               // QString "#RRGGBB": the font colour, when the column has one
    };

    explicit AccountModel(QObject *parent = nullptr);

    // Fills the records from AcCount (the row with CsIndex i into record i) by the load
    // rules and shows `accounts` rows (1-512; anything else shows all 512). extensionCount
    // bounds the extension index of a roaming range, at load and for every message.
    // False when the table cannot be read.
    bool load(int accounts, int extensionCount);
    int accounts() const { return m_accounts; }

    // Where the flexible numbers of fixed roaming ranges come from (not owned; nullptr:
    // table InsideExt).
    void setExtensionDirectory(const ExtensionDirectory *directory);
    // The flexible numbers of the extensions changed: the Roam column is shown again.
    void refreshRoam();

    // Decodes the value of one account field ("%4.4X" index + value) and stores it; the
    // batch mark of every field stored goes. A deposit answered by "32" is logged
    // (kind 63). Rejected for an index outside the accounts in use and for a value that
    // fails its check (AccCodec::decode); nothing changes then.
    Decode decode(int subCode, const QString &text, AccCodec::Source source);

    // The balance that call-record intake reads from a record: replaces CsFore (table, then
    // record and grid). The text must be a decimal number.
    bool setBalance(int index, const QString &text);
    // The holder's name or remark (trimmed, at most 50 characters): CsInfo, then the record.
    bool setUserText(int index, const QString &text);
    // The cumulative deposit set by the PC alone (its correction, the batch): CsIniFore,
    // then the record.
    bool setCumulativeDeposit(int index, qint64 cents);

    // Asked when a set deposit is answered: while an extension batch runs, the cumulative
    // deposit is not corrected and nothing is logged.
    void setExtensionBatchCheck(std::function<bool()> check) { m_extensionBatch = std::move(check); }

    // Batch marks: "←" a batch run asked the exchange for the field, "→" it sent a value.
    // A mark replaces the cell's text (no tick, no colour) until a decode stores that
    // field of that account, so a mark that stays shows a field that was not answered.
    enum class Mark : quint8 { None, Read, Sent };
    void setMarks(const QList<QPair<int, Acc::Field>> &cells, Mark mark);
    Mark mark(int index, Acc::Field field) const;
    int markCount(Mark mark) const;

    // The record of an index 0-511 (a default record outside).
    const AccRecord &record(int index) const;

    // The grid cell of an index and a column key; what it shows.
    QModelIndex cell(int index, const QString &key) const;
    QString shownText(int index, const QString &key) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // A record changed (a decode, the balance, the user text, the cumulative deposit).
    void recordChanged(int index);

private:
    bool accepts(int index) const { return index >= 0 && index < m_accounts; }
    // Table first, then the record (and the marks of the fields answered go); false
    // (record and marks unchanged) when the table refuses.
    bool store(int index, const QList<ParamStore::ColumnValue> &values, const AccRecord &record,
               const QList<Acc::Field> &answered = {});
    void showRecord(int index);
    const ExtensionDirectory &directory() const;

    std::array<AccRecord, Acc::Records> m_records;
    std::array<std::array<Mark, Acc::FieldCount>, Acc::Records> m_marks{};
    int m_accounts = Acc::Records;
    int m_extensionCount = 120;
    const ExtensionDirectory *m_directory = nullptr;
    TableExtensionDirectory m_tableDirectory;
    std::function<bool()> m_extensionBatch;
};
