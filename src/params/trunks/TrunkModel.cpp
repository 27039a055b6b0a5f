/*
 * Holds the trunk records and serves them as the grid's table model. LoadTrkPara fills the records
 * from the trunk table inside one model reset; DecodeTrkField writes each reported value to the
 * table first, then to the record, removes the batch mark of its column and signals the changed
 * cells. data() builds every cell on request through TrkPresentation::cell from the record and a
 * context of extension directory, extension count and board text, except that a marked cell shows
 * its mark instead. Marks live in a hash keyed by trunk * 64 + column, and extension changes
 * repaint only the three columns that show extensions.
 */
#include "params/trunks/TrunkModel.h"

#include "core/Database.h"
#include "core/GridSetup.h"
#include "params/ParamStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtDebug>

namespace {

// A static default record, so callers asking for a trunk out of range still get a reference that
// stays valid.
const TrkRecord &emptyRecord()
{
    static const TrkRecord record;
    return record;
}

bool namesExtension(const TrkRecord &r, int physical)
{
    // A trunk names an extension as day operator, night operator or in any of its group-call
    // slots.
    if (r.inside1 == physical || r.inside2 == physical)
        return true;
    for (int slot : r.groupSlots) {
        if (slot == physical)
            return true;
    }
    return false;
}

} // namespace

TrunkModel::TrunkModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool TrunkModel::LoadTrkPara(int rows, int extensionCount)
{
    QStringList columns;
    // The columns are listed in Trk::Column order, so query value c + 1 belongs to column c and
    // value 0 is the trunk number.
    for (int c = 0; c < Trk::ColumnCount; ++c)
        columns << Trk::columnName(Trk::Column(c));
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 BETWEEN 0 AND %4 ORDER BY %1")
                  .arg(QLatin1String(Trk::KeyColumn), columns.join(QStringLiteral(", ")), QLatin1String(Trk::Table))
                  .arg(Trk::Records - 1));
    // A failed query returns before beginResetModel, so records, rows and marks stay as they were.
    if (!q.exec()) {
        qWarning("Loading the trunks: %s", qPrintable(q.lastError().text()));
        return false;
    }
    beginResetModel();
    // An extension count outside 1-120 becomes 120, for example 0 or 200.
    m_extensionCount = (extensionCount >= 1 && extensionCount <= 120) ? extensionCount : 120;
    // Trunks without a row in the table keep a default record.
    m_records.fill(TrkRecord());
    while (q.next()) {
        const int trunk = q.value(0).toInt();
        // Rows whose trunk number falls outside the array are skipped.
        if (trunk < 0 || trunk >= Trk::Records)
            continue;
        std::array<QString, Trk::ColumnCount> values;
        for (int c = 0; c < Trk::ColumnCount; ++c)
            values[size_t(c)] = q.value(c + 1).toString();
        // loadRecord turns the table text into numbers, with the load defaults for values that do
        // not convert.
        m_records[size_t(trunk)] = TrkCodec::loadRecord(values, m_extensionCount);
    }
    // For example rows = 8 shows trunks 0-7, while 0 or 20 shows all Trk::Records trunks.
    m_rows = (rows >= 1 && rows <= Trk::Records) ? rows : Trk::Records;
    // Old batch marks are dropped, because the reloaded values replace what they waited for.
    m_marks.clear();
    endResetModel();
    return true;
}

Decode TrunkModel::DecodeTrkField(int subCode, const QString &item)
{
    const auto decoded = TrkCodec::decode(subCode, item);
    // A decode the codec chooses to ignore is reported as Ignored; any other failure as Rejected.
    if (!decoded)
        return decoded.isIgnored() ? Decode::Ignored : Decode::Rejected;
    const int trunk = decoded->trunk;
    // The table is written first; when that fails the function returns before the record or the
    // grid changes.
    if (!ParamStore::storeRow(QLatin1String(Trk::Table), QLatin1String(Trk::KeyColumn), trunk,
                              {{Trk::columnName(decoded->column), decoded->table}}))
        return Decode::Ignored;
    TrkRecord &r = m_records[size_t(trunk)];
    // The table form is converted into the record field, with extensions bounded by
    // m_extensionCount.
    TrkCodec::loadColumn(r, decoded->column, decoded->table, m_extensionCount);

    // The column that shows the field loses its mark and shows the value; "07" has none.
    if (const char *key = Trk::subCode(subCode)->key) {
        const int column = TrkGrid::columnOfKey(QLatin1String(key));
        m_marks.remove(markKey(trunk, column));
        showColumns(trunk, column, column);
    }
    // The board column shows the office code of the trunk's group, so a new group changes it too.
    if (decoded->column == Trk::TrkGroup) {
        const int board = TrkGrid::columnOfKey(QStringLiteral("Brd"));
        showColumns(trunk, board, board);
    }
    Q_EMIT recordChanged(trunk);
    // groupCallChanged follows recordChanged and is only emitted for the group-call field.
    if (decoded->column == Trk::GroupCall)
        Q_EMIT groupCallChanged(trunk);
    return Decode::Stored;
}

bool TrunkModel::setInfo(int trunk, const QString &text)
{
    // The check is against the array size, not the rows shown; showColumns then skips a row not on
    // the grid.
    if (trunk < 0 || trunk >= Trk::Records)
        return false;
    // For example "  Main line  " is stored as "Main line", and a longer text keeps its first 50
    // characters.
    const QString info = text.trimmed().left(50);
    if (!ParamStore::storeRow(QLatin1String(Trk::Table), QLatin1String(Trk::KeyColumn), trunk,
                              {{Trk::columnName(Trk::Info), info}}))
        return false;
    m_records[size_t(trunk)].info = info;
    const int column = TrkGrid::columnOfKey(QStringLiteral("Info"));
    showColumns(trunk, column, column);
    Q_EMIT recordChanged(trunk);
    return true;
}

void TrunkModel::setExtensionDirectory(const ExtensionDirectory *directory)
{
    m_extensions = directory;
    // Every trunk's extension columns are repainted, also when the directory is cleared to null.
    extensionChanged(-1);
}

void TrunkModel::setBoardSource(std::function<QString(int)> source)
{
    m_board = std::move(source);
    // The board text of every shown trunk may differ with a new source, so the whole column is
    // repainted.
    const int column = TrkGrid::columnOfKey(QStringLiteral("Brd"));
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, column), index(m_rows - 1, column));
}

void TrunkModel::extensionChanged(int physical)
{
    // The three column indices are computed once, on the first call.
    static const int columns[] = {TrkGrid::columnOfKey(QStringLiteral("TrkGroupCall")),
                                  TrkGrid::columnOfKey(QStringLiteral("TrkInside1")),
                                  TrkGrid::columnOfKey(QStringLiteral("TrkInside2"))};
    for (int trunk = 0; trunk < m_rows; ++trunk) {
        // A negative number repaints every shown trunk; otherwise only the trunks that name that
        // extension.
        if (physical >= 0 && !namesExtension(m_records[size_t(trunk)], physical))
            continue;
        for (int column : columns)
            showColumns(trunk, column, column);
    }
}

void TrunkModel::setMarks(const QList<BatchMark> &cells, const QString &mark)
{
    for (const BatchMark &m : cells) {
        // Cells outside the array or the column range are skipped.
        if (m.row < 0 || m.row >= Trk::Records || m.column < 0 || m.column >= TrkGrid::columnCount())
            continue;
        if (mark.isEmpty())
            m_marks.remove(markKey(m.row, m.column));
        else
            m_marks.insert(markKey(m.row, m.column), mark);
        showColumns(m.row, m.column, m.column);
    }
}

int TrunkModel::markCount(const QString &mark) const
{
    int n = 0;
    // Counts by scanning every mark; for example the cells of a batch still waiting for their
    // answer.
    for (const QString &m : m_marks) {
        if (m == mark)
            ++n;
    }
    return n;
}

QString TrunkModel::markOf(int trunk, const QString &key) const
{
    // Uses the same trunk * 64 + column key as setMarks and DecodeTrkField.
    return m_marks.value(markKey(trunk, TrkGrid::columnOfKey(key)));
}

const TrkRecord &TrunkModel::record(int trunk) const
{
    if (trunk < 0 || trunk >= Trk::Records)
        return emptyRecord();
    return m_records[size_t(trunk)];
}

QModelIndex TrunkModel::cell(int trunk, const QString &key) const
{
    const int column = TrkGrid::columnOfKey(key);
    // An unknown key gives an invalid index, so shownText returns an empty string and showsTick
    // false.
    if (column < 0)
        return QModelIndex();
    return index(trunk, column);
}

QString TrunkModel::shownText(int trunk, const QString &key) const
{
    return data(cell(trunk, key)).toString();
}

bool TrunkModel::showsTick(int trunk, const QString &key) const
{
    return data(cell(trunk, key), TickRole).toBool();
}

void TrunkModel::showColumns(int trunk, int firstColumn, int lastColumn)
{
    // Rows beyond the shown count are not in the grid, so no signal is emitted for them.
    if (trunk < 0 || trunk >= m_rows || firstColumn < 0)
        return;
    Q_EMIT dataChanged(index(trunk, firstColumn), index(trunk, lastColumn));
}

TrkPresentation::Context TrunkModel::context(int trunk) const
{
    TrkPresentation::Context c;
    c.extensions = m_extensions;
    c.extensionCount = m_extensionCount;
    // Without a board source the board text stays empty.
    if (m_board)
        c.boardText = m_board(m_records[size_t(trunk)].trkGroup);
    return c;
}

int TrunkModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TrunkModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : TrkGrid::columnCount();
}

QVariant TrunkModel::data(const QModelIndex &index, int role) const
{
    // Rows are bounded by the shown count, not the array size.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != TickRole && role != TextColorRole
        && role != Qt::TextAlignmentRole)
        return QVariant();
    const int trunk = index.row();
    const TrkGrid::ColumnInfo &column = TrkGrid::column(index.column());
    if (role == Qt::TextAlignmentRole)
        return column.show == TrkGrid::Show::Tick ? QVariant(Qt::AlignCenter) : QVariant();
    const QString mark = m_marks.value(markKey(trunk, index.column()));
    // A mark replaces text, tick and colour, but EditRole still returns the real value, so the
    // in-place editor opens with the stored description.
    if (!mark.isEmpty() && role != Qt::EditRole) {
        if (role == TickRole)
            return false;
        if (role == TextColorRole)
            return QVariant();
        return mark;
    }
    // The cell is built on each request from the record; nothing is cached.
    const TrkPresentation::Cell c = TrkPresentation::cell(column, m_records[size_t(trunk)], trunk, context(trunk));
    if (role == TickRole)
        return c.tick;
    if (role == TextColorRole)
        return c.color.isEmpty() ? QVariant() : QVariant(c.color);
    return c.text;
}

QVariant TrunkModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString::number(section + 1)) : QVariant();
    if (section < 0 || section >= columnCount())
        return QVariant();
    const QString key = QLatin1String(TrkGrid::column(section).key);
    // KeyRole hands the grid set-up the column key that its layout is stored under.
    if (role == GridSetup::KeyRole)
        return key;
    if (role != Qt::DisplayRole)
        return QVariant();
    // The grid set-up (grid 42) gives the titles; a column it does not list keeps its
    // caption, whose "\r" breaks the line.
    const QString header = GridSetup::layout(GridSetup::TrkEx)->header(key);
    if (!header.isNull())
        return header;
    return QString::fromUtf16(TrkGrid::column(section).caption).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

Qt::ItemFlags TrunkModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the description column is editable in place.
    if (index.isValid() && index.column() == TrkGrid::columnOfKey(QStringLiteral("Info")))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TrunkModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != TrkGrid::columnOfKey(QStringLiteral("Info")))
        return false;
    // The value is trimmed and cut as setInfo does, so an unchanged edit writes nothing to the
    // table and emits nothing.
    if (value.toString().trimmed().left(50) == m_records[size_t(index.row())].info)
        return false;
    return setInfo(index.row(), value.toString());
}
