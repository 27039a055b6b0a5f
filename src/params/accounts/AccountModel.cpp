/*
 * Holds the account records and one batch mark per field, serves both to the grid, and writes
 * every change through table AcCount. load() fills the records from the table. decode() and the
 * three setters each build a changed copy of a record and pass it to store(). store() updates the
 * table row first and only then replaces the record, clears the marks of the answered fields and
 * emits dataChanged and recordChanged. data() shows a mark's arrow in place of a marked cell.
 * Otherwise it gets the cell's text, tick and colour from AccPresentation, with the current
 * extension directory.
 */
#include "params/accounts/AccountModel.h"

#include "core/Database.h"
#include "core/GridSetup.h"
#include "operators/OperationLog.h"
#include "params/ExtensionDirectory.h"
#include "params/ParamRights.h"
#include "params/accounts/AccPresentation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtDebug>

namespace {

// One shared default record, returned by reference for out-of-range indexes, so it lives as long
// as the program.
const AccRecord &defaultRecord()
{
    static const AccRecord record;
    return record;
}

} // namespace

AccountModel::AccountModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool AccountModel::load(int accounts, int extensionCount)
{
    // The columns follow field order, so query column f + 1 holds field f, with CsIndex at column
    // 0.
    QStringList columns;
    for (int f = 0; f < Acc::FieldCount; ++f)
        columns << Acc::columnName(Acc::Field(f));
    QSqlQuery q(Db::switchDb());
    // Bounding CsIndex to 0 .. Acc::Records - 1 keeps q.value(0) inside m_records: with 512
    // records, only rows 0 to 511 are read.
    q.prepare(QStringLiteral("SELECT CsIndex, %1 FROM AcCount WHERE CsIndex BETWEEN 0 AND %2 ORDER BY CsIndex")
                  .arg(columns.join(QStringLiteral(", ")))
                  .arg(Acc::Records - 1));
    // A failed query changes nothing: records, marks and counts stay as they were.
    if (!q.exec()) {
        qWarning("Loading the accounts: %s", qPrintable(q.lastError().text()));
        return false;
    }
    // Set before the rows are read, because loadedRecord bounds roaming ranges by it.
    m_extensionCount = extensionCount;
    beginResetModel();
    // Accounts without a table row keep the default record, and every mark is cleared.
    m_records.fill(AccRecord());
    for (auto &marks : m_marks)
        marks.fill(Mark::None);
    while (q.next()) {
        std::array<QVariant, Acc::FieldCount> values;
        for (int f = 0; f < Acc::FieldCount; ++f)
            values[size_t(f)] = q.value(f + 1);
        m_records[size_t(q.value(0).toInt())] = AccCodec::loadedRecord(values, m_extensionCount);
    }
    // Zero, a negative count or 600 all give 512 rows.
    m_accounts = (accounts >= 1 && accounts <= Acc::Records) ? accounts : Acc::Records;
    endResetModel();
    return true;
}

void AccountModel::setExtensionDirectory(const ExtensionDirectory *directory)
{
    m_directory = directory;
    refreshRoam();
}

const ExtensionDirectory &AccountModel::directory() const
{
    return m_directory ? *m_directory : m_tableDirectory;
}

void AccountModel::refreshRoam()
{
    const int column = AccGrid::columnOfField(Acc::Roam);
    // An empty grid emits nothing; otherwise the whole Roam column is redrawn.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
}

Decode AccountModel::decode(int subCode, const QString &text, AccCodec::Source source)
{
    const auto i = AccCodec::indexOf(text);
    // An index outside the accounts in use is rejected before any field is decoded.
    if (!i || !accepts(*i))
        return Decode::Rejected;
    const int n = *i;
    // Accumulation is off only while the check reports an extension batch; with no check set, it
    // is on.
    const bool accumulate = !(m_extensionBatch && m_extensionBatch());
    const auto decoded = AccCodec::decode(subCode, text, m_records[size_t(n)], source, m_extensionCount, accumulate);
    if (!decoded)
        return decoded.isIgnored() ? Decode::Ignored : Decode::Rejected;
    // A table refusal reports Ignored and leaves the record unchanged.
    if (!store(n, decoded->stored, decoded->record, decoded->fields))
        return Decode::Ignored;
    // The deposit is logged only after it is stored, with the amount in units: 1205 cents log as
    // 12.05.
    if (decoded->deposit != AccCodec::Decoded::Deposit::None) {
        const QString code = AccCodec::accountCode(n);
        WriteLog(ParamRights::Accounts, 0, 1, double(decoded->amount.cents) / 100.0, code, QString(),
                 AccCodec::depositLogText(decoded->deposit, n, decoded->amount.text), n);
    }
    return Decode::Stored;
}

bool AccountModel::setBalance(int index, const QString &text)
{
    if (!accepts(index))
        return false;
    // Text that is not a number stores nothing; the table gets the text rebuilt from the cents,
    // not the input.
    const auto cents = ExtCodec::centsOf(text);
    if (!cents)
        return false;
    AccRecord r = m_records[size_t(index)];
    r.fore = *cents;
    return store(index, {{Acc::columnName(Acc::Fore), ExtCodec::moneyText(*cents)}}, r);
}

bool AccountModel::setUserText(int index, const QString &text)
{
    if (!accepts(index))
        return false;
    AccRecord r = m_records[size_t(index)];
    // Trimmed before cutting, so "  abc " is stored as "abc" and spaces never count toward the 50
    // characters.
    r.info = text.trimmed().left(50);
    return store(index, {{Acc::columnName(Acc::Info), r.info}}, r);
}

bool AccountModel::setCumulativeDeposit(int index, qint64 cents)
{
    if (!accepts(index))
        return false;
    AccRecord r = m_records[size_t(index)];
    r.iniFore = cents;
    return store(index, {{Acc::columnName(Acc::IniFore), ExtCodec::moneyText(cents)}}, r);
}

void AccountModel::setMarks(const QList<QPair<int, Acc::Field>> &cells, Mark mark)
{
    // low and high bound the changed rows, so a single dataChanged covers them: rows 7, 3 and 9
    // redraw rows 3 to 9. -1 means no row changed.
    int low = -1;
    int high = -1;
    for (const auto &cell : cells) {
        // Cells outside the accounts in use or the field range are skipped silently.
        if (!accepts(cell.first) || cell.second < 0 || cell.second >= Acc::FieldCount)
            continue;
        m_marks[size_t(cell.first)][size_t(cell.second)] = mark;
        low = low < 0 ? cell.first : qMin(low, cell.first);
        high = qMax(high, cell.first);
    }
    if (low >= 0)
        Q_EMIT dataChanged(index(low, 0), index(high, columnCount() - 1));
}

AccountModel::Mark AccountModel::mark(int index, Acc::Field field) const
{
    // Bounded by the whole array rather than the accounts in use, so marks on rows beyond the
    // shown count can still be read.
    if (index < 0 || index >= Acc::Records || field < 0 || field >= Acc::FieldCount)
        return Mark::None;
    return m_marks[size_t(index)][size_t(field)];
}

int AccountModel::markCount(Mark mark) const
{
    int n = 0;
    // Counts across all Acc::Records rows, shown or not.
    for (const auto &marks : m_marks) {
        for (Mark m : marks)
            n += m == mark ? 1 : 0;
    }
    return n;
}

const AccRecord &AccountModel::record(int index) const
{
    if (index < 0 || index >= Acc::Records)
        return defaultRecord();
    return m_records[size_t(index)];
}

QModelIndex AccountModel::cell(int index, const QString &key) const
{
    const int column = AccGrid::columnOfKey(key);
    // An unknown key gives an invalid index, for which shownText returns an empty string.
    if (column < 0)
        return QModelIndex();
    return this->index(index, column);
}

QString AccountModel::shownText(int index, const QString &key) const
{
    return data(cell(index, key)).toString();
}

bool AccountModel::store(int index, const QList<ParamStore::ColumnValue> &values, const AccRecord &record,
                         const QList<Acc::Field> &answered)
{
    if (!ParamStore::storeRow(QLatin1String(Acc::Table), QLatin1String(Acc::KeyColumn), index, values))
        return false;
    m_records[size_t(index)] = record;
    // The local setters pass no fields, so a batch mark stays until the exchange answers that
    // field.
    for (Acc::Field f : answered)
        m_marks[size_t(index)][size_t(f)] = Mark::None;
    showRecord(index);
    return true;
}

void AccountModel::showRecord(int index)
{
    // Rows beyond the shown count emit no dataChanged, but recordChanged is still sent.
    if (index < rowCount())
        Q_EMIT dataChanged(this->index(index, 0), this->index(index, columnCount() - 1));
    Q_EMIT recordChanged(index);
}

int AccountModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_accounts;
}

int AccountModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : AccGrid::columnCount();
}

QVariant AccountModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const AccGrid::ColumnInfo &column = AccGrid::column(index.column());
    const AccRecord &record = m_records[size_t(index.row())];
    // The editor gets the raw Info text, not the display formatting.
    if (role == Qt::EditRole && column.field == Acc::Info)
        return record.info;
    if (role != Qt::DisplayRole && role != TickRole && role != TextColorRole)
        return QVariant();
    if (column.field >= 0) {
        const Mark m = m_marks[size_t(index.row())][size_t(column.field)];
        // A marked cell shows only its arrow; the tick and colour roles are empty.
        if (m != Mark::None) {
            if (role != Qt::DisplayRole)
                return QVariant();
            return m == Mark::Read ? QStringLiteral("←") : QStringLiteral("→");
        }
    }
    const AccPresentation::Cell c = AccPresentation::cell(column, record, index.row(), directory());
    if (role == TickRole)
        return c.tick;
    // An empty colour gives a null variant, so the view keeps its normal colour.
    if (role == TextColorRole)
        return c.color.isEmpty() ? QVariant() : QVariant(c.color);
    return c.text;
}

bool AccountModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the Info column is editable, and the edit is stored at once through setUserText.
    if (role != Qt::EditRole || !index.isValid() || AccGrid::column(index.column()).field != Acc::Info)
        return false;
    return setUserText(index.row(), value.toString());
}

Qt::ItemFlags AccountModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && AccGrid::column(index.column()).field == Acc::Info)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant AccountModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(GridSetup::layout(GridSetup::Acc)->rowLabel(section + 1, 0)) : QVariant();
    if (section < 0 || section >= columnCount())
        return QVariant();
    const QString key = AccGrid::keyOf(section);
    // The column key is given for every section, so views can find a column by key.
    if (role == GridSetup::KeyRole)
        return key;
    if (role != Qt::DisplayRole)
        return QVariant();
    return GridSetup::layout(GridSetup::Acc)->header(key);
}
