/*
 * Backs a rolling list of fixed height showing today's unpaid bills, read from a SQLite bill file
 * over a private read-only connection. reload() collects into m_ids the IDs of matching rows up to
 * the highest ID at read time, sorted ascending. refreshNew() appends rows stored after m_top,
 * using a flag column to tell which of them belong in the list. showWindow() fetches only the
 * records the visible window needs. m_position counts back from the newest record, and a
 * one-second timer returns the list to the newest after ReturnTicks ticks without scrolling; a
 * failed read keeps what was shown.
 */
#include "monitor/BillRollModel.h"

#include "billing/BillHealth.h"
#include "operators/OperationLogQuery.h"
#include "core/TimeHelpers.h"
#include "monitor/MonitorLook.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

struct ColumnInfo
{
    const char *key;
    const char16_t *title;
};

// The display columns, in the order of the column enum; the static_assert below keeps their count
// equal to ColumnCount.
constexpr ColumnInfo Columns[] = {
    {"ID", u"流水号"},     {"Caller", u"主叫"},       {"Recver", u"被叫"}, {"Dest", u"被叫地点"},
    {"StartTime", u"始话"}, {"TimeLength", u"时长"},  {"Fee", u"通话费"}, {"Tag2", u"服务费"},
    {"Total", u"合计"},     {"FeeRatio", u"费率"},
};
static_assert(std::size(Columns) == BillRollModel::ColumnCount);

// Called-number filters shorter than this are dropped, so one or two typed digits do not narrow
// the list.
constexpr int MinCalledLength = 3;

// The columns of a row shown, in the order rowOf reads them.
constexpr char RowColumns[] = "ID, Caller, Recver, Dest, StartTime, TimeLen, Total, Tag, Feeratio, TShCls";
// Must equal the number of names in RowColumns: refreshNew reads its extra membership flag at this
// index, right after them.
constexpr int RowColumnCount = 10;

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

void warn(const char *what, const QSqlError &error)
{
    BillHealth::instance().noteError(error);
    std::fprintf(stderr, "kelvan: rolling list: %s: %s\n", what, error.text().toUtf8().constData());
}

} // namespace

BillRollModel::BillRollModel(QObject *parent)
    : QAbstractTableModel(parent),
      m_connection(QStringLiteral("KelvanRollBill-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    m_returnTimer.setInterval(1000);
    connect(&m_returnTimer, &QTimer::timeout, this, &BillRollModel::tick);
}

BillRollModel::~BillRollModel()
{
    close();
}

QString BillRollModel::columnKey(int column)
{
    return (column >= 0 && column < ColumnCount) ? QLatin1String(Columns[column].key) : QString();
}

QString BillRollModel::columnTitle(int column)
{
    return (column >= 0 && column < ColumnCount) ? QString::fromUtf16(Columns[column].title) : QString();
}

bool BillRollModel::open(const QString &billPath, QString *error)
{
    close();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(billPath);
        // Never wait for a lock: a busy read fails at once and the list keeps what it shows.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        ok = db.open();
        if (ok) {
            QSqlQuery pragma(db);
            // query_only makes this connection refuse writes.
            pragma.exec(QStringLiteral("PRAGMA query_only = 1"));
            m_rowQuery = std::make_unique<QSqlQuery>(db);
            m_rowQuery->setForwardOnly(true);
            QStringList marks;
            // There is one placeholder per visible row; showWindow fills it with up to RecordRows
            // IDs.
            for (int i = 0; i < RecordRows; ++i)
                marks << QStringLiteral("?");
            ok = m_rowQuery->prepare(QStringLiteral("SELECT %1 FROM Bill WHERE ID IN (%2)")
                                         .arg(QLatin1String(RowColumns), marks.join(QLatin1Char(','))));
        }
        if (!ok) {
            // A failure after the row query was made comes from the query, otherwise it comes from
            // opening the database.
            const QSqlError why = m_rowQuery ? m_rowQuery->lastError() : db.lastError();
            BillHealth::instance().noteError(why);
            if (error)
                *error = why.text();
        }
    }
    if (!ok) {
        close();
        return false;
    }
    reload();
    m_ticks = 0;
    m_returnTimer.start();
    return true;
}

void BillRollModel::close()
{
    m_returnTimer.stop();
    m_rowQuery.reset();
    m_newQuery.reset();
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool BillRollModel::isOpen() const
{
    // The row query exists only after open() succeeds, so it marks an open file.
    return m_rowQuery != nullptr;
}

void BillRollModel::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QDate BillRollModel::today() const
{
    return m_clock().date();
}

void BillRollModel::setCallerText(const QString &text)
{
    setFilters(text.trimmed(), m_called);
}

void BillRollModel::setCalledText(const QString &text)
{
    const QString t = text.trimmed();
    // Fewer than MinCalledLength characters after trimming clear the called filter: "12" filters
    // nothing, while "123" filters.
    setFilters(m_caller, t.size() < MinCalledLength ? QString() : t);
}

void BillRollModel::setFilters(QString caller, QString called)
{
    const QString oldCaller = std::exchange(m_caller, std::move(caller));
    const QString oldCalled = std::exchange(m_called, std::move(called));
    if (!reload()) {
        // The list still shows the old filters' records: it keeps them, so that new
        // records are matched against what is shown.
        m_caller = oldCaller;
        m_called = oldCalled;
    }
}

QString BillRollModel::filterTerms() const
{
    QString terms;
    if (!m_caller.isEmpty())
        terms += QStringLiteral(" AND Caller LIKE ? ESCAPE '\\'");
    if (!m_called.isEmpty())
        terms += QStringLiteral(" AND Recver LIKE ? ESCAPE '\\'");
    return terms;
}

void BillRollModel::bindFilters(QSqlQuery &q) const
{
    if (!m_caller.isEmpty())
        q.addBindValue(OperationLogQuery::likePrefix(m_caller));
    if (!m_called.isEmpty())
        q.addBindValue(OperationLogQuery::likePrefix(m_called));
}

QString BillRollModel::dayStart() const
{
    // Midnight of m_day in the database's time text; rows with a StartTime at or after this count
    // as today.
    return DbTime::text(m_day, QTime(0, 0));
}

bool BillRollModel::reload()
{
    if (!isOpen())
        return false;
    const QDate before = m_day;
    m_day = today();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The highest ID first: rows stored while the list is read come with the next
    // refreshNew, never twice and never skipped.
    QSqlQuery top(db);
    top.setForwardOnly(true);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Today's unpaid rows by their index. The IDs come as one text: tens of thousands of
    // rows one by one cost more than the query.
    q.prepare(QStringLiteral("SELECT CAST(group_concat(ID) AS BLOB) FROM Bill WHERE Paid = 0 AND StartTime >= ?")
              + filterTerms());
    // max() alone, so that SQLite reads it from the end of the table.
    bool ok = top.exec(QStringLiteral("SELECT max(ID) FROM Bill")) && top.next();
    std::vector<qint64> ids;
    qint64 highest = 0;
    if (ok) {
        highest = top.value(0).toLongLong();
        top.finish();
        q.addBindValue(dayStart());
        bindFilters(q);
        // The aggregate returns one row even when nothing matches, giving a null value and an
        // empty ID list; only an error makes next() fail here.
        ok = q.exec() && q.next();
        if (ok) {
            // Decimal digits and commas only: read them in one pass.
            const QByteArray text = q.value(0).toByteArray();
            // The reserve guesses about six characters per ID and comma.
            ids.reserve(size_t(text.size() / 6 + 1));
            // Rows stored after the highest ID was read wait for refreshNew.
            const auto take = [&ids, highest](qint64 id) {
                // IDs above the max read first are skipped: with highest 18 and text "12,15,20",
                // the list gets 12 and 15, and 20 arrives through refreshNew as an ID above m_top.
                if (id <= highest)
                    ids.push_back(id);
            };
            qint64 id = 0;
            bool inNumber = false;
            // Digits build the number and any other byte ends it: "12,15" takes 12 at the comma
            // and 15 after the loop.
            for (const char c : text) {
                if (c >= '0' && c <= '9') {
                    id = id * 10 + (c - '0');
                    inNumber = true;
                } else if (inNumber) {
                    take(id);
                    id = 0;
                    inNumber = false;
                }
            }
            if (inNumber)
                take(id);
        }
        ok = ok && !q.lastError().isValid();
        q.finish();
    }
    if (!ok) {
        // The reported error is the max query's if it has one, otherwise the ID query's; m_day
        // goes back to its value before the read.
        warn("read", top.lastError().isValid() ? top.lastError() : q.lastError());
        m_day = before;
        return false;
    }
    // The index gives them in time order; the list runs in the order of arrival.
    std::sort(ids.begin(), ids.end());
    m_ids = std::move(ids);
    m_top = highest;
    m_newQuery.reset(); // prepared again for the day and filters now in force
    m_rows.clear();     // rows changed elsewhere are read afresh
    // Resets the position to the newest record and reads the visible rows.
    ResetRollBill();
    return true;
}

bool BillRollModel::refreshNew()
{
    // A new day or a closed file goes through reload, which moves m_day to today.
    if (!isOpen() || m_day != today())
        return reload();
    if (!m_newQuery) {
        // One statement for the whole run of a filter: every row stored since the last
        // read, by key, with whether it belongs in the list.
        m_newQuery = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        m_newQuery->setForwardOnly(true);
        // The selected flag repeats reload's WHERE condition, so a new row is listed only if it is
        // unpaid, dated today and matches the filters.
        if (!m_newQuery->prepare(QStringLiteral("SELECT ") + QLatin1String(RowColumns)
                                 + QStringLiteral(", (Paid = 0 AND StartTime >= ?") + filterTerms()
                                 + QStringLiteral(") FROM Bill WHERE ID > ? ORDER BY ID"))) {
            warn("read", m_newQuery->lastError());
            m_newQuery.reset();
            return false;
        }
    }
    QSqlQuery &q = *m_newQuery;
    // Values are bound in statement order: day start, then caller, then called, then m_top.
    q.addBindValue(dayStart());
    bindFilters(q);
    q.addBindValue(m_top);
    if (!q.exec()) {
        warn("read", q.lastError());
        return false;
    }
    // The new rows come whole: the newest are about to be shown.
    std::vector<qint64> ids;
    std::vector<Row> rows;
    qint64 highest = m_top;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        // m_top advances over every new row, including unlisted ones, so those rows are not read
        // again.
        highest = qMax(highest, id);
        if (q.value(RowColumnCount).toInt() != 0) {
            ids.push_back(id);
            rows.push_back(rowOf(q));
        }
    }
    const bool ok = !q.lastError().isValid();
    q.finish(); // no read transaction stays open
    if (!ok) {
        warn("read", q.lastError());
        return false;
    }
    // New IDs are all above m_top and come ordered by ID, so appending keeps m_ids ascending.
    m_ids.insert(m_ids.end(), ids.begin(), ids.end());
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    m_top = highest;
    // The list jumps to the newest record even if the user had scrolled back.
    ResetRollBill();
    return true;
}

BillRollModel::Row BillRollModel::rowOf(const QSqlQuery &q)
{
    Row r;
    r.id = q.value(0).toLongLong();
    r.caller = q.value(1).toString();
    r.recver = q.value(2).toString();
    r.dest = q.value(3).toString();
    r.startTime = q.value(4).toString();
    r.timeLen = q.value(5).toLongLong();
    r.total = q.value(6).toDouble();
    r.tag = q.value(7).toDouble();
    r.ratio = q.value(8).toDouble();
    r.callClass = q.value(9).toInt();
    return r;
}

void BillRollModel::showWindow()
{
    std::vector<qint64> wanted;
    const int n = recordCount();
    for (int k = 0; k < RecordRows; ++k) {
        // Position 0 shows the newest records: with 50 IDs, position 0 shows indexes 49, 48, …,
        // and position 10 starts at index 39.
        const int at = n - 1 - m_position - k;
        if (at < 0)
            break;
        wanted.push_back(m_ids[size_t(at)]);
    }
    // Rows already shown are kept; only the others are read.
    std::vector<Row> known = std::move(m_rows);
    const auto findKnown = [&known](qint64 id) {
        return std::find_if(known.begin(), known.end(), [id](const Row &r) { return r.id == id; });
    };
    std::vector<qint64> missing;
    for (qint64 id : wanted) {
        if (findKnown(id) == known.end())
            missing.push_back(id);
    }
    if (!missing.empty() && m_rowQuery) {
        for (int k = 0; k < RecordRows; ++k)
            m_rowQuery->bindValue(k, k < int(missing.size()) ? missing[size_t(k)] : qint64(-1));
        if (m_rowQuery->exec()) {
            while (m_rowQuery->next())
                known.push_back(rowOf(*m_rowQuery));
        } else {
            warn("rows", m_rowQuery->lastError());
        }
        m_rowQuery->finish(); // no read transaction stays open
    }
    // Newest first, as the window was asked for; a record paid in the meantime is left out.
    std::vector<Row> rows;
    for (qint64 id : wanted) {
        const auto it = findKnown(id);
        if (it != known.end())
            rows.push_back(*it);
    }
    m_rows = std::move(rows);
    // rowCount is always RecordRows, so the whole block is marked changed; rows past the end of
    // m_rows read as empty.
    Q_EMIT dataChanged(index(0, 0), index(RecordRows - 1, ColumnCount - 1));
    Q_EMIT scrollChanged();
}

void BillRollModel::ResetRollBill()
{
    m_position = 0;
    showWindow();
}

void BillRollModel::SetRollBill(int p)
{
    // Sets an absolute position p by rolling from the newest record, so the same clamp applies.
    m_position = 0;
    RollBillBy(-p);
}

void BillRollModel::RollBillBy(int d)
{
    // Clamped to the range 0 … recordCount()-1; a positive d moves toward newer records.
    m_position = std::clamp(m_position - d, 0, qMax(0, recordCount() - 1));
    showWindow();
}

void BillRollModel::scrolled(int newPosition)
{
    // Rolling by the difference lands on newPosition once clamped.
    RollBillBy(m_position - newPosition);
    restartReturnTimer();
}

void BillRollModel::restartReturnTimer()
{
    m_ticks = 0;
    if (isOpen())
        m_returnTimer.start();
}

void BillRollModel::tick()
{
    // After ReturnTicks seconds without a scroll, the timer stops and reload returns the list to
    // the newest records.
    if (++m_ticks < ReturnTicks)
        return;
    m_returnTimer.stop();
    reload();
}

QString BillRollModel::shown(int row, const QString &key) const
{
    // Finds the column by its key and returns its display text; an unknown key gives an empty
    // string.
    for (int c = 0; c < ColumnCount; ++c) {
        if (columnKey(c) == key)
            return data(index(row, c)).toString();
    }
    return QString();
}

int BillRollModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RecordRows;
}

int BillRollModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BillRollModel::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and rows beyond the records read have no data.
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= ColumnCount)
        return QVariant();
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case TextColorRole:
        return MonitorLook::classColor(r.callClass);
    case RecordIdRole:
        return r.id;
    case CallClassRole:
        return r.callClass;
    case Qt::TextAlignmentRole:
        // Columns from Fee onward in enum order are right-aligned.
        return index.column() >= Fee ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    switch (index.column()) {
    case ID:
        // IDs are padded to five digits, so 42 shows as "00042".
        return QStringLiteral("%1").arg(r.id, 5, 10, QLatin1Char('0'));
    case Caller:
        return r.caller;
    case Recver:
        return r.recver;
    case Dest:
        return r.dest;
    case StartTime: {
        const QDateTime t = DbTime::parse(r.startTime);
        // A start time that does not parse is shown as stored.
        return t.isValid() ? t.toString(QStringLiteral("MM-dd HH:mm:ss")) : r.startTime;
    }
    case TimeLength:
        return SecondsText(r.timeLen);
    case Fee:
    case Total:
        return money(r.total);
    case Tag2:
        return money(r.tag);
    case FeeRatio:
        return money(r.ratio);
    default:
        return QVariant();
    }
}

QVariant BillRollModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    return columnTitle(section);
}
