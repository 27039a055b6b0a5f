/*
 * Keeps one record per physical extension in memory, mirrors them to table InsideExt and serves
 * them as the grid model, with a mark per cell for batch runs. load() fills the records and the
 * number of shown rows. Every change (decode(), setBalance(), setUserText(),
 * setCumulativeDeposit(), an in-place edit through setData()) goes through store(). store() writes
 * the table row, then the record, then clears the stored fields' marks and refreshes the grid
 * through showRecord(). data() lets a batch mark hide a cell's text until a decode stores that
 * field, and otherwise asks ExtPresentation for the text, tick and colour.
 */
#include "params/extensions/ExtensionModel.h"

#include "core/Database.h"
#include "core/GridSetup.h"
#include "operators/OperationLog.h"
#include "core/TextHelpers.h"
#include "params/CellMarks.h"
#include "params/ParamRights.h"
#include "params/ParamStore.h"
#include "params/extensions/ExtPresentation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtDebug>

#include <algorithm>

namespace {

// Out-of-range lookups in record() return this one static default record, so callers always get a
// reference that outlives the call.
const ExtRecord &emptyRecord()
{
    static const ExtRecord record;
    return record;
}

// A record as the load makes it from the column values of one row.
ExtRecord loadedRecord(const std::array<QString, Ext::ColumnCount> &values)
{
    // Each column's text goes through ExtCodec::loadedText, so a record built from empty values
    // looks like one loaded from a row whose columns are all empty.
    ExtRecord r;
    for (int c = 0; c < Ext::ColumnCount; ++c)
        r.text[size_t(c)] = ExtCodec::loadedText(Ext::Column(c), values[size_t(c)]);
    return r;
}

} // namespace

ExtensionModel::ExtensionModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // Until load() runs, every record is what the load makes of an empty row, not a bare default
    // record.
    m_records.fill(loadedRecord({}));
}

bool ExtensionModel::load(int equipped)
{
    // The column list is built from Ext::columnName in column order, so query column c + 1 is
    // record column c (column 0 is CsIndex).
    QStringList columns;
    for (int c = 0; c < Ext::ColumnCount; ++c)
        columns << Ext::columnName(Ext::Column(c));
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT CsIndex, %1 FROM InsideExt WHERE CsIndex BETWEEN 0 AND %2 ORDER BY CsIndex")
                  .arg(columns.join(QStringLiteral(", ")))
                  .arg(Ext::Records - 1));
    // On a failed query nothing is reset: the records, marks and row count stay as they were.
    if (!q.exec()) {
        qWarning("Loading the extensions: %s", qPrintable(q.lastError().text()));
        return false;
    }
    beginResetModel();
    // Records with no row in the table keep the empty-row values, and every batch mark is dropped
    // before the rows are read.
    m_records.fill(loadedRecord({}));
    for (auto &row : m_marks)
        row.fill(Mark::None);
    while (q.next()) {
        std::array<QString, Ext::ColumnCount> values;
        for (int c = 0; c < Ext::ColumnCount; ++c)
            values[size_t(c)] = q.value(c + 1).toString();
        // The query only returns CsIndex from 0 to Ext::Records - 1, so this index stays inside
        // the array.
        m_records[size_t(q.value(0).toInt())] = loadedRecord(values);
    }
    // Any count outside 1 to Ext::Records shows every record; for example 0 or a negative value
    // gives Ext::Records rows.
    m_equipped = (equipped >= 1 && equipped <= Ext::Records) ? equipped : Ext::Records;
    endResetModel();
    return true;
}

Decode ExtensionModel::decode(int field, const QString &item, Source source)
{
    const auto physical = ExtCodec::physicalOf(field, item);
    // Numbers at or beyond the equipped count are refused here, before any decoding, so hidden
    // rows never change.
    if (!physical || !accepts(*physical))
        return Decode::Rejected;
    const int p = *physical;
    // A read's report carries the balance the exchange holds, not a deposit just made: a
    // full read must not count every balance into the cumulative deposit and log it again.
    // Nor does a balance a batch run wrote: while an extension batch runs, and also when the
    // answer to the run's last command arrives after the run has ended (its "→" mark says
    // the value came from the batch).
    const bool fromBatch = (m_batchRunning && m_batchRunning()) || m_marks[size_t(p)][Ext::Fore] == Mark::Sent;
    const bool accumulate = source == Source::Answer && !fromBatch;
    // The codec gets the current record so it can work out a deposit against the stored values;
    // accumulate is false for a report or a batch-written balance.
    const auto decoded = ExtCodec::decode(field, item, m_records[size_t(p)], accumulate);
    if (!decoded)
        return decoded.isIgnored() ? Decode::Ignored : Decode::Rejected;
    // A refused table write is Ignored, not Rejected: the value was valid, but the record stays
    // unchanged.
    if (!store(p, decoded->changes))
        return Decode::Ignored;
    if (decoded->deposit != ExtCodec::Decoded::Deposit::None) {
        // The flexible number is read after store(), so a decode that also changed Code logs the
        // new number.
        const QString flexible = m_records[size_t(p)][Ext::Code];
        // The amount is logged in currency units, for example 12345 cents becomes 123.45.
        WriteLog(ParamRights::Extensions, 0, 1, double(decoded->amount.cents) / 100.0, flexible, QString(),
                 ExtCodec::depositLogText(decoded->deposit, flexible, decoded->amount.text), p);
    }
    return Decode::Stored;
}

bool ExtensionModel::wakeUpAttempt(const QString &text)
{
    // Field 18 is the wake-up field; physicalOf reads the physical number from the report text.
    const auto physical = ExtCodec::physicalOf(18, text);
    if (!physical || !accepts(*physical))
        return false;
    // The count is kept as two hexadecimal digits; "FF" means unlimited.
    const QString count = m_records[size_t(*physical)][Ext::WakeType].trimmed();
    if (count.compare(QLatin1String("FF"), Qt::CaseInsensitive) == 0)
        return false;
    const auto n = Num::hex(count);
    if (!n)
        return false;
    // Counts 0 and 1 clear the wake-up: the value is the 4-digit physical number followed by
    // "FFFFFF". For example a stored "03" gives n = 3, and the report's first eight characters are
    // sent on with "02".
    if (*n < 2)
        return decode(18, Num::hex4(*physical) + QStringLiteral("FFFFFF")) == Decode::Stored;
    return decode(18, text.left(8) + Num::hex2(*n - 1)) == Decode::Stored;
}

bool ExtensionModel::setBalance(int physical, const QString &text)
{
    if (!accepts(physical))
        return false;
    const auto cents = ExtCodec::centsOf(text);
    if (!cents)
        return false;
    // Table and memory both get the money text built from the parsed cents, so a parsed input is
    // stored in a single normal form.
    return store(physical, {{Ext::Fore, ExtCodec::moneyText(*cents), ExtCodec::moneyText(*cents)}});
}

bool ExtensionModel::setCumulativeDeposit(int physical, qint64 cents)
{
    if (!accepts(physical))
        return false;
    const QString text = ExtCodec::moneyText(cents);
    return store(physical, {{Ext::IniFore, text, text}});
}

void ExtensionModel::setMarks(const QList<QPair<int, Ext::Column>> &cells, Mark mark)
{
    int top = -1;
    int bottom = -1;
    for (const auto &cell : cells) {
        // Cells with an out-of-range row or column are skipped and do not widen the refreshed
        // range.
        if (cell.first < 0 || cell.first >= Ext::Records || cell.second < 0 || cell.second >= Ext::ColumnCount)
            continue;
        m_marks[size_t(cell.first)][size_t(cell.second)] = mark;
        top = top < 0 ? cell.first : qMin(top, cell.first);
        bottom = qMax(bottom, cell.first);
    }
    // A row at or beyond the shown count keeps its mark but is not refreshed. For example, marks
    // on rows 5 and 12 with 10 rows shown refresh rows 5 to 9 only.
    bottom = qMin(bottom, rowCount() - 1);
    if (top >= 0 && top <= bottom)
        Q_EMIT dataChanged(index(top, 0), index(bottom, columnCount() - 1));
}

ExtensionModel::Mark ExtensionModel::mark(int physical, Ext::Column field) const
{
    if (physical < 0 || physical >= Ext::Records || field < 0 || field >= Ext::ColumnCount)
        return Mark::None;
    return m_marks[size_t(physical)][size_t(field)];
}

int ExtensionModel::markCount(Mark mark) const
{
    int n = 0;
    for (const auto &row : m_marks)
        n += int(std::count(row.begin(), row.end(), mark));
    return n;
}

bool ExtensionModel::setUserText(int physical, const QString &text)
{
    if (!accepts(physical))
        return false;
    // The text is trimmed, then cut to the Info column's maximum length, so a longer input is kept
    // only in part.
    const QString info = text.trimmed().left(Ext::columnInfo(Ext::Info).maxLength);
    return store(physical, {{Ext::Info, info, info}});
}

void ExtensionModel::setBusy(int physical, bool busy)
{
    // Repeating the current state emits nothing, so recordChanged fires only on a real change.
    if (physical < 0 || physical >= Ext::Records || m_records[size_t(physical)].busy == busy)
        return;
    m_records[size_t(physical)].busy = busy;
    Q_EMIT recordChanged(physical);
}

bool ExtensionModel::isBusy(int physical) const
{
    return record(physical).busy;
}

const ExtRecord &ExtensionModel::record(int physical) const
{
    // Any number outside 0 to Ext::Records - 1 gets the shared empty record instead of an
    // out-of-range index.
    if (physical < 0 || physical >= Ext::Records)
        return emptyRecord();
    return m_records[size_t(physical)];
}

QString ExtensionModel::flexibleNumber(int physical) const
{
    return record(physical)[Ext::Code];
}

int ExtensionModel::findByFlexible(const QString &flexible) const
{
    // An empty search returns -1, so it never matches a record whose Code is empty; otherwise the
    // lowest matching physical number wins, even one beyond the shown rows.
    if (flexible.isEmpty())
        return -1;
    for (int p = 0; p < Ext::Records; ++p) {
        if (m_records[size_t(p)][Ext::Code] == flexible)
            return p;
    }
    return -1;
}

QModelIndex ExtensionModel::cell(int physical, const QString &key) const
{
    // An unknown key gives an invalid index, and data() then returns an empty QVariant, so
    // shownText gives an empty string.
    const int column = ExtGrid::columnOfKey(key);
    if (column < 0)
        return QModelIndex();
    return index(physical, column);
}

QString ExtensionModel::shownText(int physical, const QString &key) const
{
    return data(cell(physical, key)).toString();
}

bool ExtensionModel::store(int physical, const QList<ExtCodec::Change> &changes)
{
    QList<ParamStore::ColumnValue> values;
    bool codeChanged = false;
    for (const ExtCodec::Change &c : changes) {
        // Each change carries two texts: the table value goes into the UPDATE, and the memory
        // value goes into the record.
        values.append({Ext::columnName(c.column), c.table});
        codeChanged = codeChanged || c.column == Ext::Code;
    }
    // The table is written first; if it refuses, neither the record nor its marks change.
    if (!ParamStore::storeRow(QLatin1String(Ext::Table), QLatin1String(Ext::KeyColumn), physical, values))
        return false;
    ExtRecord &r = m_records[size_t(physical)];
    for (const ExtCodec::Change &c : changes) {
        r[c.column] = c.memory;
        // Storing a field removes its batch mark, which is how an answered "←" or "→" disappears
        // from the grid.
        m_marks[size_t(physical)][size_t(c.column)] = Mark::None;
    }
    showRecord(physical, codeChanged);
    return true;
}

void ExtensionModel::showRecord(int physical, bool codeChanged)
{
    // A new flexible number also changes the targets of other extensions that name it.
    if (codeChanged)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    else if (physical < rowCount())
        Q_EMIT dataChanged(index(physical, 0), index(physical, columnCount() - 1));
    // recordChanged is emitted even for a record whose row is not shown.
    Q_EMIT recordChanged(physical);
}

int ExtensionModel::rowCount(const QModelIndex &parent) const
{
    // Only the equipped records are rows; rows past m_equipped exist in memory but not in the
    // model.
    return parent.isValid() ? 0 : m_equipped;
}

int ExtensionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ExtGrid::columnCount();
}

QVariant ExtensionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::EditRole)
        return isUserTextColumn(index.column()) ? QVariant(m_records[size_t(index.row())][Ext::Info]) : QVariant();
    if (role != Qt::DisplayRole && role != TickRole && role != TextColorRole)
        return QVariant();
    const ExtGrid::ColumnInfo &column = ExtGrid::column(index.column());
    // Physical-number and blank columns never show marks; for other columns the mark follows the
    // record field behind the column.
    if (column.show != ExtGrid::Show::Physical && column.show != ExtGrid::Show::Blank) {
        const Mark m = m_marks[size_t(index.row())][size_t(column.field)];
        if (m != Mark::None) {
            if (role == Qt::DisplayRole)
                return m == Mark::Read ? CellMarks::batchRead() : CellMarks::batchSent();
            // A marked cell draws no tick and has no font colour.
            return role == TickRole ? QVariant(false) : QVariant();
        }
    }
    const ExtPresentation::Cell c = ExtPresentation::cell(column, m_records[size_t(index.row())], index.row(), *this);
    if (role == TickRole)
        return c.tick;
    if (role == TextColorRole)
        return c.color.isEmpty() ? QVariant() : QVariant(c.color);
    return c.text;
}

QVariant ExtensionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString::number(section + 1)) : QVariant();
    if (section < 0 || section >= columnCount())
        return QVariant();
    const QString key = QLatin1String(ExtGrid::column(section).key);
    if (role == GridSetup::KeyRole)
        return key;
    if (role != Qt::DisplayRole)
        return QVariant();
    // Header text comes from the grid layout by column key, so a changed layout renames columns
    // without changing the model.
    return GridSetup::layout(GridSetup::Ext)->header(key);
}

Qt::ItemFlags ExtensionModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the column whose key matches the layout's editable key is editable.
    if (index.isValid() && isUserTextColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool ExtensionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The user text is the PC's own: an in-place edit stores it at once, nothing is sent.
    if (role != Qt::EditRole || !index.isValid() || !isUserTextColumn(index.column()))
        return false;
    // The row is the physical number, so an edit goes through setUserText's trim, length cut and
    // table write.
    return setUserText(index.row(), value.toString());
}

bool ExtensionModel::isUserTextColumn(int column)
{
    // The layout decides which column is the user text; the column has no fixed position in the
    // model.
    return column >= 0 && column < ExtGrid::columnCount()
           && QLatin1String(ExtGrid::column(column).key) == GridSetup::layout(GridSetup::Ext)->editableKey;
}
