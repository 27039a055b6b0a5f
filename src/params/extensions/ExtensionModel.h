#pragma once

#include "params/ExtensionDirectory.h"
#include "link/LinkTypes.h"
#include "params/extensions/ExtCodec.h"
#include "params/extensions/ExtRecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <functional>

// The extension array: 120 records indexed by physical number, kept in step with table
// InsideExt, and at the same time the model of the grid GridExt (row = physical number,
// columns addressed by key, see ExtGrid), so that grid and array cannot disagree.
//
// Every value reported by the exchange goes through decode(): the table row first (bound
// UPDATEs, all columns of the value or none), then the record and the grid. When the
// table update fails the record stays as it was. A physical number outside 0-119, or at
// or beyond the number of equipped extensions, never touches a record.
class ExtensionModel : public QAbstractTableModel, public ExtensionDirectory
{
    Q_OBJECT
public:
    enum Role {
        TickRole = Qt::UserRole + 1, // bool: the tick picture is drawn in the cell
        TextColorRole,               // QString "#RRGGBB": the font colour, when the column has one
    };

    explicit ExtensionModel(QObject *parent = nullptr);

    // Fills the records from InsideExt (the row with CsIndex i into record i) by the load
    // rules, clears every busy flag and shows `equipped` rows (1-120; anything else shows
    // all 120). False when the table cannot be read.
    bool load(int equipped);
    int equipped() const { return m_equipped; }

    // Where a value comes from: an item of message 21 (the exchange's report, an answer to
    // a read) or message 22 (the answer to a write, or a value the exchange sends by itself).
    enum class Source { Report, Answer };

    // Decodes one item of message 21 or 22 ("%4.4X" physical number + value; field 14:
    // slot + number + value) and stores it; the mark of every field stored goes. Rejected
    // for a physical number outside the equipped extensions and for a value that fails its
    // check (ExtCodec::decode); nothing changes then. A set deposit (field 45) reported by message 21 sets the balance
    // only: the cumulative deposit is corrected, and the deposit logged, only for the
    // answer of message 22, and not for a balance an extension batch wrote (while its run
    // goes, or when the answer comes after the run's end to a cell still marked "→").
    Decode decode(int field, const QString &item, Source source = Source::Answer);
    // A wake-up attempt reported for an extension (the text of message 81: physical
    // number, hour and minute of the wake-up): the remaining count goes down by one; at
    // the last attempt the wake-up is cleared; an unlimited count stays.
    bool wakeUpAttempt(const QString &text);

    // The balance that call-record intake reads from a record: replaces CsFore (table,
    // then record and grid). The text must be a decimal number.
    bool setBalance(int physical, const QString &text);
    // The user text, kept by the program only (at most 50 characters).
    bool setUserText(int physical, const QString &text);

    // The live monitor marks extensions in a call; deposits do not arrive for them then.
    void setBusy(int physical, bool busy);
    bool isBusy(int physical) const;

    // Asked when a set deposit arrives: while an extension batch session runs, the
    // cumulative deposit is not corrected and nothing is logged.
    void setBatchRunningCheck(std::function<bool()> check) { m_batchRunning = std::move(check); }

    // "累计押金" set by the PC alone (the extension batch): CsIniFore, then record and cell.
    bool setCumulativeDeposit(int physical, qint64 cents);

    // Batch marks: "←" a batch run asked the exchange for the field, "→" it sent a value.
    // A mark replaces the cell's text (no tick, no colour) until a decode stores that field
    // of that extension, so a mark that stays shows a field that was not answered.
    enum class Mark : quint8 { None, Read, Sent };
    void setMarks(const QList<QPair<int, Ext::Column>> &cells, Mark mark);
    Mark mark(int physical, Ext::Column field) const;
    // How many cells carry the mark.
    int markCount(Mark mark) const;

    // The record of a physical number 0-119 (an empty record outside).
    const ExtRecord &record(int physical) const;

    // ExtensionDirectory, answered from the records.
    QString flexibleNumber(int physical) const override;
    int findByFlexible(const QString &flexible) const override;

    // The grid cell of a physical number and a column key; what it shows.
    QModelIndex cell(int physical, const QString &key) const;
    QString shownText(int physical, const QString &key) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Headers come from the grid set-up (grid 22); GridSetup::KeyRole gives a column's key.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Only the user text (Info) is edited in place: setData stores it as setUserText does.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    static bool isUserTextColumn(int column);

Q_SIGNALS:
    // A record changed (a decode, the balance, the user text, the busy flag).
    void recordChanged(int physical);

private:
    bool accepts(int physical) const { return physical >= 0 && physical < m_equipped; }
    // Table first, then the record; false (record unchanged) when the table refuses.
    bool store(int physical, const QList<ExtCodec::Change> &changes);
    void showRecord(int physical, bool codeChanged);

    std::array<ExtRecord, Ext::Records> m_records;
    std::array<std::array<Mark, Ext::ColumnCount>, Ext::Records> m_marks{};
    int m_equipped = Ext::Records;
    std::function<bool()> m_batchRunning;
};
