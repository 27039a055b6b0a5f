#pragma once

#include "params/TableExtensionDirectory.h"
#include "params/system/ExchangeClock.h"
#include "params/system/SysParaLayout.h"

#include "link/LinkTypes.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>

class ExtensionDirectory;

// The system-parameter array: the 52 entries of table SysPara in memory, and at the same
// time the model of the grid GridSys, so that grid and array cannot disagree.
//
// Model rows are the grid rows 1-50 (model row r is grid row r + 1; grid row 0 is the
// view's header). Columns: 0 the running number, 1 the name ("系统参数"), 2 the value
// ("设置"), 3 the explanation ("参数说明"). Table rows 1 and 2, the exchange's date and
// time, are not in the grid: they go to the clock.
//
// A value reported by the exchange goes through DecodeSysParaField: the table row first
// (a bound UPDATE), then the entry and the grid. When the table update fails nothing else
// changes.
class SysParaModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NumberColumn = 0, NameColumn, ValueColumn, DefineColumn, ColumnCount };

    struct Entry
    {
        QString name;   // at most 50 characters
        QString value;  // at most 10 characters
        QString define; // at most 200 characters
    };

    explicit SysParaModel(QObject *parent = nullptr);

    // Fills the entries and the grid from SysPara, the row with CsIndex i into entry i,
    // and corrects the capacity entries 3-5 in memory (the table keeps its text). Clears
    // every mark. False when the table cannot be read.
    bool LoadSysPara();

    // Decodes one received parameter (number 0-47) and stores it in table, grid and
    // entry. Rejected for a number outside 0-47 and a field that fails its check
    // (SysParaCodec::displayText); Ignored for fields the rules leave alone, parameters 11
    // and 12 and a failed table update. Nothing changes unless Stored.
    Decode DecodeSysParaField(int number, const QString &field);
    // Cuts the payload of a "16" message into its fields and decodes each: Rejected when
    // any field was (the others are still stored) or the sub-code carries no fields.
    Decode DecodeSysParaBlock(int subCode, const QString &payload);

    // Where the flexible numbers of the extension parameters come from. Without one,
    // they are read from the extension table.
    void setExtensionDirectory(const ExtensionDirectory *directory) { m_extensions = directory; }
    const ExtensionDirectory *extensionDirectory() const;

    // The array, by table row 0-51 (empty entry outside).
    Entry entry(int row) const;
    QString value(int row) const { return entry(row).value; }
    QString name(int row) const { return entry(row).name; }

    // The capacities other families size themselves by (always usable numbers):
    int extensionCount() const; // entry 3; 120 when not a number in 1-120
    int accountCount() const;   // entry 4; 512 when not a number in 1-512
    int trunkCount() const;     // entry 5; 15 when not a number in 1-15
    int flexibleLength() const; // entry 7; 7 when not a number in 1-7

    // Grid rows (1-50).
    QModelIndex indexOfGridRow(int gridRow, int column) const;
    static int gridRowOf(const QModelIndex &index) { return index.isValid() ? index.row() + 1 : -1; }
    // The value column's text as the grid shows it (marks included).
    QString shownValue(int gridRow) const;

    // "参数提取": marks the value cells of every grid row that a full read reports with
    // "待收" (all but the rows 7, 9, 11, 12, 21, 32, 34 and 45). Each mark stays until the
    // value of its row arrives.
    void markReadRequested();
    bool isPending(int gridRow) const;

    ExchangeClock *clock() { return &m_clock; }
    const ExchangeClock *clock() const { return &m_clock; }

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Places a text into the grid (a dataChanged for its cell) or, for the value of table
    // rows 1 and 2, into the clock.
    void ShowSysPara(int column, int tableRow, const QString &text);

    std::array<Entry, SysParaLayout::EntryCount> m_entries;
    std::array<bool, SysParaLayout::EntryCount> m_pending{};
    const ExtensionDirectory *m_extensions = nullptr;
    TableExtensionDirectory m_tableDirectory;
    ExchangeClock m_clock;
};
