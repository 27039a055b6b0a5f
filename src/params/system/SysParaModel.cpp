/*
 * Holds the 52 system-parameter entries in table-row order, each with a pending flag, and serves
 * them as a four-column grid of 50 rows. LoadSysPara fills the entries from the database. Values
 * from the exchange go through DecodeSysParaField, which writes the table row before touching the
 * entry, then clears its pending flag and signals the cell. data() maps model row to grid row to
 * table row, so the grid reads the array directly. The date and time rows bypass the grid and feed
 * m_clock.
 */
#include "params/system/SysParaModel.h"

#include "core/Database.h"
#include "core/GridSetup.h"
#include "core/TextHelpers.h"
#include "core/UpdateField.h"
#include "params/CellMarks.h"
#include "params/system/SysParaCodec.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace {

const QString kTable = QStringLiteral("SysPara");
const QString kKey = QStringLiteral("CsIndex");
const QString kValueColumn = QStringLiteral("CsValue");

// Parses the trimmed text as a decimal; a non-number, or a number outside low-high, gives
// fallback. Example: (" 5 ", 1, 7, 7) gives 5, and ("9", 1, 7, 7) gives 7.
int numberIn(const QString &text, int low, int high, int fallback)
{
    const auto v = Num::dec(text.trimmed());
    return (v && *v >= low && *v <= high) ? int(*v) : fallback;
}

} // namespace

SysParaModel::SysParaModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool SysParaModel::LoadSysPara()
{
    QSqlQuery q(Db::switchDb());
    // Only rows 0-51 are selected, so each CsIndex is a valid index into m_entries. A row missing
    // from the table keeps an empty entry, and a repeated CsIndex leaves the last one read.
    q.prepare(QStringLiteral("SELECT CsIndex, CsInfo, CsValue, CsDefine FROM SysPara "
                             "WHERE CsIndex BETWEEN 0 AND 51 ORDER BY CsIndex"));
    if (!q.exec()) {
        qWarning("LoadSysPara: %s", qPrintable(q.lastError().text()));
        return false;
    }
    // The reset wraps the refill so that views reread everything, and every pending mark is
    // cleared with it.
    beginResetModel();
    m_entries.fill(Entry());
    m_pending.fill(false);
    while (q.next()) {
        const int row = q.value(0).toInt();
        Entry &e = m_entries[size_t(row)];
        e.name = q.value(1).toString().left(50);
        // correctedOnLoad may change the value by row; the result stays in memory while the table
        // keeps its own text.
        e.value = SysParaCodec::correctedOnLoad(row, q.value(2).toString().left(10));
        e.define = q.value(3).toString().left(200);
    }
    endResetModel();
    // Date and time have no grid row, so after the reset they are handed to the clock.
    ShowSysPara(ValueColumn, SysParaLayout::DateRow, m_entries[SysParaLayout::DateRow].value);
    ShowSysPara(ValueColumn, SysParaLayout::TimeRow, m_entries[SysParaLayout::TimeRow].value);
    return true;
}

// The steps run in a fixed order: the number range, the codec's check, the fixed rows 11 and 12,
// then the table update. Only after the update succeeds are the entry, its pending flag and the
// grid cell changed. The entry keeps at most 10 characters, while the table gets the whole text.
// Example: parameter 15 lands in table row 16, which is grid row 15.
Decode SysParaModel::DecodeSysParaField(int number, const QString &field)
{
    if (number < 0 || number >= SysParaLayout::ParameterCount)
        return Decode::Rejected;
    const auto text = SysParaCodec::displayText(number, field, extensionDirectory());
    if (!text)
        return text.isIgnored() ? Decode::Ignored : Decode::Rejected;
    // Because this test comes after the codec check, a malformed field for parameter 11 or 12
    // still counts as Rejected.
    if (number == 11 || number == 12) // shown with fixed texts, never stored
        return Decode::Ignored;

    const int row = SysParaLayout::tableRowOfParameter(number);
    if (!UpdateField(kValueColumn, kTable, *text, row, kKey))
        return Decode::Ignored;
    m_entries[size_t(row)].value = text->left(10);
    m_pending[size_t(row)] = false;
    ShowSysPara(ValueColumn, row, *text);
    return Decode::Stored;
}

Decode SysParaModel::DecodeSysParaBlock(int subCode, const QString &payload)
{
    const auto fields = SysParaCodec::splitBlock(subCode, payload);
    if (fields.isEmpty())
        return Decode::Rejected;
    // Each field stands alone: one that fails its check leaves the others to be stored.
    bool stored = false;
    bool rejected = false;
    for (const auto &f : fields) {
        const Decode d = DecodeSysParaField(f.first, f.second);
        stored = stored || d == Decode::Stored;
        rejected = rejected || d == Decode::Rejected;
    }
    // Rejected outweighs Stored: a block with one bad field and two stored ones reports Rejected.
    if (rejected)
        return Decode::Rejected;
    return stored ? Decode::Stored : Decode::Ignored;
}

const ExtensionDirectory *SysParaModel::extensionDirectory() const
{
    return m_extensions ? m_extensions : &m_tableDirectory;
}

SysParaModel::Entry SysParaModel::entry(int row) const
{
    if (row < 0 || row >= SysParaLayout::EntryCount)
        return Entry();
    return m_entries[size_t(row)];
}

int SysParaModel::extensionCount() const
{
    return numberIn(value(SysParaLayout::ExtensionsRow), 1, SysParaCodec::MaxExtensions, SysParaCodec::MaxExtensions);
}

int SysParaModel::accountCount() const
{
    return numberIn(value(SysParaLayout::AccountsRow), 1, SysParaCodec::MaxAccounts, SysParaCodec::MaxAccounts);
}

int SysParaModel::trunkCount() const
{
    return numberIn(value(SysParaLayout::TrunksRow), 1, SysParaCodec::MaxTrunks, SysParaCodec::MaxTrunks);
}

int SysParaModel::flexibleLength() const
{
    return numberIn(value(SysParaLayout::FlexibleLengthRow), 1, SysParaCodec::MaxFlexibleLength,
                    SysParaCodec::MaxFlexibleLength);
}

QModelIndex SysParaModel::indexOfGridRow(int gridRow, int column) const
{
    return index(gridRow - 1, column);
}

QString SysParaModel::shownValue(int gridRow) const
{
    // Goes through data(), so pending marks and the fixed texts of rows 11 and 12 appear as the
    // grid shows them.
    return data(indexOfGridRow(gridRow, ValueColumn)).toString();
}

void SysParaModel::markReadRequested()
{
    // The skipped rows keep their flags. One dataChanged over the whole value column redraws the
    // rest.
    for (int gridRow = 1; gridRow <= SysParaLayout::LastGridRow; ++gridRow) {
        switch (gridRow) {
        case 7: case 9: case 11: case 12: case 21: case 32: case 34: case 45:
            continue;
        default:
            break;
        }
        m_pending[size_t(SysParaLayout::tableRowOfGridRow(gridRow))] = true;
    }
    Q_EMIT dataChanged(indexOfGridRow(1, ValueColumn), indexOfGridRow(SysParaLayout::LastGridRow, ValueColumn));
}

bool SysParaModel::isPending(int gridRow) const
{
    const int row = SysParaLayout::tableRowOfGridRow(gridRow);
    return row >= 0 && m_pending[size_t(row)];
}

void SysParaModel::ShowSysPara(int column, int tableRow, const QString &text)
{
    // Only the value column reaches the clock; other columns of table rows 1 and 2 are dropped.
    if (tableRow == SysParaLayout::DateRow || tableRow == SysParaLayout::TimeRow) {
        if (column != ValueColumn)
            return;
        if (tableRow == SysParaLayout::DateRow)
            m_clock.setDatePart(SysParaCodec::dateOfText(text));
        else
            m_clock.setTimePart(SysParaCodec::timeOfText(text));
        return;
    }
    const int gridRow = SysParaLayout::gridRowOfTableRow(tableRow);
    if (gridRow < 0)
        return;
    const QModelIndex cell = indexOfGridRow(gridRow, column);
    Q_EMIT dataChanged(cell, cell);
}

int SysParaModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SysParaLayout::LastGridRow;
}

int SysParaModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SysParaModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const int gridRow = index.row() + 1;
    // Grid rows 1-50 map to table rows 0 and 3-51, so the entry lookup stays in bounds.
    const int row = SysParaLayout::tableRowOfGridRow(gridRow);
    const Entry &e = m_entries[size_t(row)];
    switch (index.column()) {
    case NumberColumn:
        return QString::number(gridRow - 1);
    case NameColumn:
        return e.name;
    case ValueColumn:
        // The mark takes precedence over both the stored value and the fixed texts.
        if (m_pending[size_t(row)])
            return CellMarks::pending();
        // Grid rows 11 and 12 hold parameters the exchange keeps to itself.
        if (gridRow == 11)
            return QStringLiteral("00");
        if (gridRow == 12)
            return QStringLiteral("0");
        return e.value;
    case DefineColumn:
        return e.define;
    default:
        return QVariant();
    }
}

QVariant SysParaModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    return GridSetup::layout(GridSetup::Sys)->header(section);
}
