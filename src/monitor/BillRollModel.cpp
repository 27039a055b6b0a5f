#include "monitor/BillRollModel.h"

#include "core/OperationLogQuery.h"
#include "core/TimeHelpers.h"
#include "monitor/MonitorLook.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace {

struct ColumnInfo
{
    const char *key;
    const char16_t *title;
};

constexpr ColumnInfo Columns[] = {
    {"ID", u"流水号"},     {"Caller", u"主叫"},       {"Recver", u"被叫"}, {"Dest", u"被叫地点"},
    {"StartTime", u"始话"}, {"TimeLength", u"时长"},  {"Fee", u"通话费"}, {"Tag2", u"服务费"},
    {"Total", u"合计"},     {"FeeRatio", u"费率"},
};
static_assert(std::size(Columns) == BillRollModel::ColumnCount);

constexpr int MinCalledLength = 3;

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

void warn(const char *what, const QSqlError &error)
{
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
            pragma.exec(QStringLiteral("PRAGMA query_only = 1"));
            m_rowQuery = std::make_unique<QSqlQuery>(db);
            m_rowQuery->setForwardOnly(true);
            QStringList marks;
            for (int i = 0; i < RecordRows; ++i)
                marks << QStringLiteral("?");
            ok = m_rowQuery->prepare(
                QStringLiteral("SELECT ID, Caller, Recver, Dest, StartTime, TimeLen, Total, Tag, Feeratio, TShCls "
                               "FROM Bill WHERE ID IN (%1)")
                    .arg(marks.join(QLatin1Char(','))));
        }
        if (!ok && error)
            *error = m_rowQuery ? m_rowQuery->lastError().text() : db.lastError().text();
    }
    if (!ok) {
        close();
        return false;
    }
    reload();
    ResetRollBill();
    m_ticks = 0;
    m_returnTimer.start();
    return true;
}

void BillRollModel::close()
{
    m_returnTimer.stop();
    m_rowQuery.reset();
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
    setFilters(m_caller, t.size() < MinCalledLength ? QString() : t);
}

void BillRollModel::setFilters(const QString &caller, const QString &called)
{
    m_caller = caller;
    m_called = called;
    reload();
    ResetRollBill();
}

bool BillRollModel::readTop(qint64 *top)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT coalesce(max(ID), 0) FROM Bill")) || !q.next()) {
        warn("read", q.lastError());
        return false;
    }
    *top = q.value(0).toLongLong();
    return true;
}

bool BillRollModel::readIds(qint64 after, qint64 upTo, std::vector<qint64> *ids)
{
    if (!isOpen())
        return false;
    // New rows are found by key; then the other terms are kept off the indexes (unary +)
    // so that SQLite does not walk all of today's rows instead. A whole read walks
    // today's unpaid rows by their index.
    QString sql = after > 0
        ? QStringLiteral("SELECT ID FROM Bill WHERE ID > ? AND ID <= ? AND +Paid = 0 AND +StartTime >= ?")
        : QStringLiteral("SELECT ID FROM Bill WHERE Paid = 0 AND StartTime >= ? AND +ID <= ?");
    if (!m_caller.isEmpty())
        sql += QStringLiteral(" AND Caller LIKE ? ESCAPE '\\'");
    if (!m_called.isEmpty())
        sql += QStringLiteral(" AND Recver LIKE ? ESCAPE '\\'");
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(sql);
    const QString dayStart = DbTime::text(QDateTime(m_day, QTime(0, 0)));
    if (after > 0) {
        q.addBindValue(after);
        q.addBindValue(upTo);
        q.addBindValue(dayStart);
    } else {
        q.addBindValue(dayStart);
        q.addBindValue(upTo);
    }
    if (!m_caller.isEmpty())
        q.addBindValue(OperationLogQuery::likePrefix(m_caller));
    if (!m_called.isEmpty())
        q.addBindValue(OperationLogQuery::likePrefix(m_called));
    if (!q.exec()) {
        warn("read", q.lastError());
        return false;
    }
    while (q.next())
        ids->push_back(q.value(0).toLongLong());
    const bool ok = !q.lastError().isValid();
    if (!ok)
        warn("read", q.lastError());
    return ok;
}

bool BillRollModel::reload()
{
    const QDate day = today();
    // The highest ID first: rows stored while the list is read are picked up by the
    // next refreshNew, never skipped.
    qint64 top = 0;
    std::vector<qint64> ids;
    const QDate before = m_day;
    m_day = day;
    if (!isOpen() || !readTop(&top) || !readIds(0, top, &ids)) {
        m_day = before;
        return false;
    }
    // The index gives them in time order; the list runs in the order of arrival.
    std::sort(ids.begin(), ids.end());
    m_ids = std::move(ids);
    m_top = top;
    m_position = std::clamp(m_position, 0, qMax(0, recordCount() - 1));
    showWindow();
    return true;
}

bool BillRollModel::refreshNew()
{
    if (m_day != today() || !isOpen())
        return reload();
    qint64 top = 0;
    if (!readTop(&top))
        return false;
    if (top > m_top) {
        std::vector<qint64> ids;
        if (!readIds(m_top, top, &ids))
            return false;
        std::sort(ids.begin(), ids.end());
        m_ids.insert(m_ids.end(), ids.begin(), ids.end());
        m_top = top;
    }
    showWindow();
    return true;
}

void BillRollModel::showWindow()
{
    std::vector<qint64> wanted;
    const int n = recordCount();
    for (int k = 0; k < RecordRows; ++k) {
        const int at = n - 1 - m_position - k;
        if (at < 0)
            break;
        wanted.push_back(m_ids[size_t(at)]);
    }
    std::vector<Row> rows;
    if (!wanted.empty() && m_rowQuery) {
        for (int k = 0; k < RecordRows; ++k)
            m_rowQuery->bindValue(k, k < int(wanted.size()) ? wanted[size_t(k)] : qint64(-1));
        if (m_rowQuery->exec()) {
            while (m_rowQuery->next()) {
                Row r;
                r.id = m_rowQuery->value(0).toLongLong();
                r.caller = m_rowQuery->value(1).toString();
                r.recver = m_rowQuery->value(2).toString();
                r.dest = m_rowQuery->value(3).toString();
                r.startTime = m_rowQuery->value(4).toString();
                r.timeLen = m_rowQuery->value(5).toLongLong();
                r.total = m_rowQuery->value(6).toDouble();
                r.tag = m_rowQuery->value(7).toDouble();
                r.ratio = m_rowQuery->value(8).toDouble();
                r.callClass = m_rowQuery->value(9).toInt();
                rows.push_back(r);
            }
        } else {
            warn("rows", m_rowQuery->lastError());
        }
        m_rowQuery->finish(); // no read transaction stays open
        // Newest first, as the window was asked for; a record paid in the meantime is left out.
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id > b.id; });
    }
    m_rows = std::move(rows);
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
    m_position = 0;
    RollBillBy(-p);
}

void BillRollModel::RollBillBy(int d)
{
    m_position = std::clamp(m_position - d, 0, qMax(0, recordCount() - 1));
    showWindow();
}

void BillRollModel::scrolled(int newPosition)
{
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
    if (++m_ticks < ReturnTicks)
        return;
    m_returnTimer.stop();
    reload();
    ResetRollBill();
}

QString BillRollModel::shown(int row, const QString &key) const
{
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
        return index.column() >= Fee ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    switch (index.column()) {
    case ID:
        return QStringLiteral("%1").arg(r.id, 5, 10, QLatin1Char('0'));
    case Caller:
        return r.caller;
    case Recver:
        return r.recver;
    case Dest:
        return r.dest;
    case StartTime: {
        const QDateTime t = DbTime::parse(r.startTime);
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
