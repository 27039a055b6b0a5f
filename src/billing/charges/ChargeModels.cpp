/*
 * Table models behind the call-charge grids. The records model reads a query's records page by
 * page through a BillReader and keeps one read outstanding at a time, tracked by its ticket. The
 * first page sets the condition's maxId; each later page continues after the last row shown, in
 * the current order. An ID-to-row index lets a paid-mark change update a single row. The stats
 * model holds a whole aggregate result, and its sort() only signals the owner, which reads the
 * rows again.
 */
#include "billing/charges/ChargeModels.h"

#include "billing/charges/ChargeDisplay.h"

ChargeRecordsModel::ChargeRecordsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // These titles are the defaults; setTitles replaces them later.
    for (int c = 0; c < ChargeDisplay::RecordColumns; ++c)
        m_titles.append(ChargeDisplay::recordColumnTitle(c));
}

ChargeRecordsModel::~ChargeRecordsModel()
{
    // Any read still outstanding is cancelled before the model goes.
    cancel();
}

void ChargeRecordsModel::setTitles(const QStringList &titles)
{
    m_titles = titles;
    // The whole header row is announced as changed, whatever the length of the new list.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ChargeDisplay::RecordColumns - 1);
}

void ChargeRecordsModel::cancel()
{
    // Ticket 0 means nothing is being read. The ticket is reset even when there is no reader.
    if (m_ticket && m_reader)
        m_reader->cancel(m_ticket);
    m_ticket = 0;
}

void ChargeRecordsModel::clear()
{
    cancel();
    beginResetModel();
    m_rows.clear();
    m_rowOfId.clear();
    // With m_more false, fetchMore stays idle until a new first page says there is more.
    m_more = false;
    endResetModel();
}

void ChargeRecordsModel::start(const ChargeCondition &c)
{
    clear();
    // The maxId passed in is kept only until accept overwrites it with the first page's maxId.
    m_condition = c;
    if (m_condition.valid)
        post(true);
}

void ChargeRecordsModel::setSortingAllowed(bool allowed)
{
    m_sortingAllowed = allowed;
    // Only leaving a column order reads again; when the order is already by ID, nothing is reread.
    if (!allowed && !m_order.byId()) {
        m_order = {};
        if (m_condition.valid)
            start(m_condition);
    }
}

void ChargeRecordsModel::sort(int column, Qt::SortOrder order)
{
    if (!m_sortingAllowed)
        return;
    ChargeSql::RecordsOrder next;
    const int field = ChargeDisplay::recordColumnField(column);
    // The remark shows the password mark: sort by what it shows.
    next.field = field == BillField::Inf ? int(BillField::Inpass) : field;
    next.descending = order == Qt::DescendingOrder;
    // Ascending by ID is stored as field -1, the default order, so choosing it compares equal to
    // that order and does not read again.
    if (next.field == BillField::ID && !next.descending)
        next.field = -1;
    if (next.field == m_order.field && next.descending == m_order.descending)
        return;
    m_order = next;
    // A new order reads again from the first page, under the same condition.
    if (m_condition.valid)
        start(m_condition);
}

void ChargeRecordsModel::post(bool first)
{
    if (!m_reader)
        return;
    // The condition and order are copied into the job, so later changes on this thread never reach
    // the reader's thread.
    const ChargeCondition c = m_condition;
    const ChargeSql::RecordsOrder order = m_order;
    ChargeSql::PageKey key;
    // Keyset paging continues after the last row shown. Example: under Total descending, a last
    // row with ID 512 and Total 3.50 asks for the rows after (3.50, 512).
    if (!first && !m_rows.isEmpty()) {
        const QVariantList &last = m_rows.last();
        key.id = last.value(BillField::ID).toLongLong();
        if (!order.byId())
            key.value = last.value(order.field);
    }
    // While the ticket is set, canFetchMore is false, so scrolling cannot post a second page.
    m_ticket = m_reader->run<ChargeJobs::Page>(
        [c, order, key, first](QSqlDatabase &db, const BillReader::Cancel &cancel) {
            return first ? ChargeJobs::firstPage(db, c, order, PageSize, &cancel)
                         : ChargeJobs::nextPage(db, c, order, key, NextPageSize, &cancel);
        },
        this, [this, first](ChargeJobs::Page page) { accept(page, first); });
}

void ChargeRecordsModel::accept(const ChargeJobs::Page &page, bool first)
{
    // The ticket is cleared before the error check. After a failure, m_more false still stops
    // further fetching.
    m_ticket = 0;
    if (!page.error.isEmpty()) {
        m_more = false;
        Q_EMIT failed(page.error);
        return;
    }
    if (first)
        m_condition.maxId = page.maxId;
    if (!page.rows.isEmpty()) {
        // The new rows are appended after those already shown. Example: with 200 rows shown, a
        // page of 10000 becomes rows 200 to 10199.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.rows.size() - 1));
        for (const QVariantList &r : page.rows) {
            // The index records each ID's row before the row is appended, so the position equals
            // the current size.
            m_rowOfId.insert(r.value(BillField::ID).toLongLong(), int(m_rows.size()));
            m_rows.append(r);
        }
        endInsertRows();
    }
    m_more = page.more;
    if (first)
        Q_EMIT firstPageReady(page.maxId, int(page.rows.size()));
    else
        Q_EMIT pageLoaded(int(page.rows.size()));
}

int ChargeRecordsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ChargeRecordsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ChargeDisplay::RecordColumns;
}

QVariant ChargeRecordsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QVariantList &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ChargeDisplay::fieldText(row, ChargeDisplay::recordColumnField(index.column()));
    case Qt::TextAlignmentRole: {
        const int f = ChargeDisplay::recordColumnField(index.column());
        // Duration, rate and charge columns are right-aligned; every other column keeps the view's
        // default alignment.
        if (f == BillField::TimeLen || f == BillField::Feeratio || f == BillField::Total)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    case IdRole:
        return row.value(BillField::ID);
    case PaidRole:
        // Any nonzero stored paid value counts as paid.
        return row.value(BillField::Paid).toInt() != 0;
    case FieldRole:
        return ChargeDisplay::recordColumnField(index.column());
    default:
        return {};
    }
}

QVariant ChargeRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ChargeRecordsModel::canFetchMore(const QModelIndex &parent) const
{
    // Only the top level fetches, and only while the last page said more and no read is
    // outstanding.
    return !parent.isValid() && m_more && m_ticket == 0;
}

void ChargeRecordsModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        post(false);
}

QVariantList ChargeRecordsModel::rowValues(int row) const
{
    return m_rows.value(row);
}

int ChargeRecordsModel::rowOfId(qint64 id) const
{
    return m_rowOfId.value(id, -1);
}

void ChargeRecordsModel::setPaid(qint64 id, bool paid)
{
    const int row = rowOfId(id);
    // Records not yet read are skipped; their page brings the table's current mark.
    if (row < 0)
        return;
    m_rows[row][BillField::Paid] = paid ? 1 : 0;
    // The whole row is announced as changed, so every column redraws the new mark.
    Q_EMIT dataChanged(index(row, 0), index(row, ChargeDisplay::RecordColumns - 1));
}

// ---------------------------------------------------------------------------------------

ChargeStatsModel::ChargeStatsModel(ChargeSql::Aggregate kind, QObject *parent)
    : QAbstractTableModel(parent), m_kind(kind)
{
}

void ChargeStatsModel::setRows(const QList<ChargeJobs::StatRow> &rows)
{
    // A new result replaces everything with a model reset.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// The totals are summed over the rows held, not read from the database.
qint64 ChargeStatsModel::totalCount() const
{
    qint64 n = 0;
    for (const ChargeJobs::StatRow &r : m_rows)
        n += r.count;
    return n;
}

qint64 ChargeStatsModel::totalCents() const
{
    qint64 n = 0;
    for (const ChargeJobs::StatRow &r : m_rows)
        n += r.cents;
    return n;
}

int ChargeStatsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ChargeStatsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant ChargeStatsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ChargeJobs::StatRow &r = m_rows.at(index.row());
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    // The per-class and per-caller-and-class grids both show the class in the first column.
    case 0: return m_kind == ChargeSql::Aggregate::PerCaller ? r.caller : ChargeDisplay::className(r.cls);
    case 1: return QString::number(r.count);
    case 2: return ChargeDisplay::durationText(r.seconds);
    // Cents become money text. Example: 1234 cents is 12.34.
    case 3: return ChargeDisplay::moneyText(double(r.cents) / 100.0);
    default: return {};
    }
}

QVariant ChargeStatsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const callers[] = {"主叫", "话单条数", "合计时长", "合计金额"};
    static const char *const classes[] = {"话单类型", "条数", "时长", "合计话费"};
    // A section outside 0 to 3 gets no title.
    if (section < 0 || section > 3)
        return {};
    return QString::fromUtf8(m_kind == ChargeSql::Aggregate::PerCaller ? callers[section] : classes[section]);
}

void ChargeStatsModel::sort(int column, Qt::SortOrder order)
{
    // No rows are reordered here; the owner reads them again in that order.
    Q_EMIT sortRequested(column, order == Qt::DescendingOrder);
}
