/*
 * Maps TariffRow to and from the PabxFee table on the connection given by Db::switchDb(). One
 * array indexed by TariffColumns holds each column's SQL name and grid caption, so the SELECT list
 * comes out in enum order and rowOf can read each value by its column number. TariffRow holds
 * money as integer cents and the table holds it as decimal units: reading rounds to cents, and
 * writing divides by 100. applyReported and applyDeleted run several statements in one savepoint;
 * the others are single statements whose failures come back as false, -1 or nullopt, most of them
 * also logged through qWarning.
 */
#include "billing/tariffs/TariffTable.h"

#include "core/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QtDebug>

#include <cmath>

namespace TariffColumns {

namespace {
// name is the column's name in SQL statements; caption is its header in the grid.
struct ColumnInfo
{
    const char *name;
    const char16_t *caption;
};
// The entries must stay in the order of TariffColumns::Column, because name() and caption() index
// this array by the enum. State is hidden and has no caption.
const ColumnInfo kColumns[Count] = {
    {"HeadStr", u"费率字头"},       {"HeadName", u"字头名称"},     {"headType", u"字头类型"},
    {"FirstTimes", u"首次时长(秒)"}, {"FirstRation", u"首次费率"},  {"TimeLen", u"计次时长(秒)"},
    {"TimeRation", u"计次费率"},     {"HandFee", u"手续费"},        {"AddFee", u"附加费"},
    {"AddPercent", u"附加百分比"},   {"CSindex", u"序号"},          {"State", u""},
};
} // namespace

QString name(int column)
{
    // A column outside 0 to Count-1 gives a null string.
    return column >= 0 && column < Count ? QString::fromLatin1(kColumns[column].name) : QString();
}

QString caption(int column)
{
    return column >= 0 && column < Count ? QString::fromUtf16(kColumns[column].caption) : QString();
}

bool isMoney(int column)
{
    return column == FirstRation || column == TimeRation || column == HandFee || column == AddFee;
}

bool isHidden(int column)
{
    return column == CsIndex || column == State;
}

} // namespace TariffColumns

namespace TariffTable {

namespace {

using namespace TariffColumns;

// Lists the names in enum order; rowOf relies on this, reading each value by its column number.
QString selectList()
{
    QStringList names;
    for (int c = 0; c < TariffColumns::Count; ++c)
        names.append(name(c));
    return names.join(QStringLiteral(", "));
}

qint64 centsOfValue(const QVariant &v)
{
    const double d = v.toDouble();
    return std::isfinite(d) ? qint64(std::llround(d * 100.0)) : 0;
}

TariffRow rowOf(const QSqlQuery &q)
{
    TariffRow r;
    r.headStr = q.value(HeadStr).toString();
    r.headName = q.value(HeadName).toString();
    r.headType = q.value(HeadType).toString();
    r.firstTimes = q.value(FirstTimes).toInt();
    r.firstRation = centsOfValue(q.value(FirstRation));
    r.timeLen = q.value(TimeLen).toInt();
    r.timeRation = centsOfValue(q.value(TimeRation));
    r.handFee = centsOfValue(q.value(HandFee));
    r.addFee = centsOfValue(q.value(AddFee));
    r.addPercent = q.value(AddPercent).toInt();
    r.csIndex = q.value(CsIndex).toInt();
    r.state = q.value(State).toInt();
    return r;
}

// A null text would be bound as SQL NULL; the text columns never hold NULL.
QString text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Money goes back to units, for example 50 cents as 0.5. CsIndex gives an invalid QVariant; insert
// and update never bind it.
QVariant valueOf(const TariffRow &r, int column)
{
    switch (column) {
    case HeadStr: return text(r.headStr);
    case HeadName: return text(r.headName);
    case HeadType: return text(r.headType);
    case FirstTimes: return r.firstTimes;
    case FirstRation: return double(r.firstRation) / 100.0;
    case TimeLen: return r.timeLen;
    case TimeRation: return double(r.timeRation) / 100.0;
    case HandFee: return double(r.handFee) / 100.0;
    case AddFee: return double(r.addFee) / 100.0;
    case AddPercent: return r.addPercent;
    case State: return r.state;
    default: return {};
    }
}

// Logs the failure with the label of the statement, so each caller only has to check the result.
bool exec(QSqlQuery &q, const char *what)
{
    if (q.exec())
        return true;
    qWarning("PabxFee %s: %s", what, qPrintable(q.lastError().text()));
    return false;
}

std::optional<QList<TariffRow>> select(const QString &where, const QString &orderBy, const QVariantList &values)
{
    QSqlQuery q(Db::switchDb());
    q.setForwardOnly(true);
    // where is pasted in as given, so it must start with a space or be empty; the values fill its
    // placeholders in order.
    q.prepare(QStringLiteral("SELECT %1 FROM PabxFee%2 ORDER BY %3").arg(selectList(), where, orderBy));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!exec(q, "select"))
        return std::nullopt;
    QList<TariffRow> rows;
    while (q.next())
        rows.append(rowOf(q));
    return rows;
}

// Runs body inside a savepoint: released when body returns true, rolled back otherwise.
template<typename Body>
bool inSavepoint(Body body)
{
    QSqlQuery sp(Db::switchDb());
    // If the savepoint cannot be opened, body never runs and the call fails.
    if (!sp.exec(QStringLiteral("SAVEPOINT pabxfee_change")))
        return false;
    bool ok = body();
    if (ok)
        ok = sp.exec(QStringLiteral("RELEASE SAVEPOINT pabxfee_change"));
    if (!ok) {
        // Rolling back does not remove the savepoint, so it is then released, leaving no savepoint
        // behind for a later call that uses the same name.
        sp.exec(QStringLiteral("ROLLBACK TO SAVEPOINT pabxfee_change"));
        sp.exec(QStringLiteral("RELEASE SAVEPOINT pabxfee_change"));
    }
    return ok;
}

void bindRecord(QSqlQuery &q, const TariffCodec::Record &r)
{
    q.addBindValue(QString::number(r.type));
    q.addBindValue(r.firstTimes);
    q.addBindValue(double(r.firstRation) / 100.0);
    q.addBindValue(r.timeLen);
    q.addBindValue(double(r.timeRation) / 100.0);
    q.addBindValue(double(r.handFee) / 100.0);
    q.addBindValue(double(r.addFee) / 100.0);
    q.addBindValue(r.addPercent);
}

} // namespace

std::optional<QList<TariffRow>> load(int sortColumn, Qt::SortOrder order)
{
    // The ORDER BY is built only from names in kColumns, never from typed text, and CSindex breaks
    // ties. For example, TimeLen descending gives "TimeLen DESC, CSindex", CsIndex descending
    // gives "CSindex DESC", and -1 gives "CSindex".
    QString orderBy = QStringLiteral("CSindex");
    if (sortColumn >= 0 && sortColumn < TariffColumns::Count && sortColumn != CsIndex)
        orderBy = name(sortColumn) + (order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString())
            + QStringLiteral(", CSindex");
    else if (order == Qt::DescendingOrder && sortColumn == CsIndex)
        orderBy = QStringLiteral("CSindex DESC");
    return select(QString(), orderBy, {});
}

std::optional<QList<TariffRow>> pending()
{
    return select(QStringLiteral(" WHERE State <> 0"), QStringLiteral("CSindex"), {});
}

int count()
{
    QSqlQuery q(Db::switchDb());
    // This statement is not logged on failure; the -1 is the only sign of an error.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM PabxFee")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

int countPrefix(const QString &prefix, int excludeIndex)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT count(*) FROM PabxFee WHERE HeadStr = ? AND CSindex <> ?"));
    q.addBindValue(prefix);
    q.addBindValue(excludeIndex);
    if (!exec(q, "count") || !q.next())
        return -1;
    return q.value(0).toInt();
}

// The row of the prefix that has the lowest CSindex takes the exchange's values and State 0, and
// any other rows of the prefix are deleted. If no row has the prefix, a new row is added with an
// empty name. A failed statement rolls back all of this.
bool applyReported(const TariffCodec::Record &record)
{
    return inSavepoint([&] {
        QSqlQuery find(Db::switchDb());
        find.prepare(QStringLiteral("SELECT CSindex FROM PabxFee WHERE HeadStr = ? ORDER BY CSindex LIMIT 1"));
        find.addBindValue(record.prefix);
        if (!exec(find, "find"))
            return false;
        if (!find.next()) {
            QSqlQuery add(Db::switchDb());
            // bindRecord fills the first eight placeholders in the order of the columns listed
            // here; the prefix comes next, and the name and State are literal.
            add.prepare(QStringLiteral("INSERT INTO PabxFee (headType, FirstTimes, FirstRation, TimeLen, TimeRation, "
                                       "HandFee, AddFee, AddPercent, HeadStr, HeadName, State) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', 0)"));
            bindRecord(add, record);
            add.addBindValue(record.prefix);
            return exec(add, "insert");
        }
        const int first = find.value(0).toInt();
        // Ends the read on find before set and others run on the same connection.
        find.finish();
        QSqlQuery set(Db::switchDb());
        set.prepare(QStringLiteral("UPDATE PabxFee SET headType = ?, FirstTimes = ?, FirstRation = ?, TimeLen = ?, "
                                   "TimeRation = ?, HandFee = ?, AddFee = ?, AddPercent = ?, State = 0 "
                                   "WHERE CSindex = ?"));
        bindRecord(set, record);
        set.addBindValue(first);
        if (!exec(set, "update"))
            return false;
        QSqlQuery others(Db::switchDb());
        others.prepare(QStringLiteral("DELETE FROM PabxFee WHERE CSindex <> ? AND HeadStr = ?"));
        others.addBindValue(first);
        others.addBindValue(record.prefix);
        return exec(others, "delete duplicates");
    });
}

DeleteResult applyDeleted(const QString &prefix)
{
    // A default prefix is never deleted, and the database is not read for it.
    if (TariffCodec::isDefaultPrefix(prefix))
        return DeleteResult::Kept;
    DeleteResult result = DeleteResult::Kept;
    const bool ok = inSavepoint([&] {
        QSqlQuery waiting(Db::switchDb());
        waiting.prepare(QStringLiteral("SELECT count(*) FROM PabxFee WHERE HeadStr = ? AND State <> 0"));
        waiting.addBindValue(prefix);
        if (!exec(waiting, "count waiting") || !waiting.next())
            return false;
        // Every row of the prefix is already in state 0, so nothing is deleted and the result
        // stays Kept; the savepoint is released, since true is returned.
        if (waiting.value(0).toInt() == 0)
            return true;
        waiting.finish();
        QSqlQuery del(Db::switchDb());
        del.prepare(QStringLiteral("DELETE FROM PabxFee WHERE HeadStr = ?"));
        del.addBindValue(prefix);
        if (!exec(del, "delete"))
            return false;
        result = DeleteResult::Deleted;
        return true;
    });
    // Failed means a statement failed and any change was rolled back.
    return ok ? result : DeleteResult::Failed;
}

bool markAllUnconfirmed()
{
    QSqlQuery q(Db::switchDb());
    // Sets every row to 3, whatever state it had.
    q.prepare(QStringLiteral("UPDATE PabxFee SET State = ?"));
    q.addBindValue(int(TariffRow::Unconfirmed));
    return exec(q, "mark unconfirmed");
}

bool setStateOfPrefix(const QString &prefix, int state)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("UPDATE PabxFee SET State = ? WHERE HeadStr = ?"));
    q.addBindValue(state);
    q.addBindValue(prefix);
    return exec(q, "set state");
}

// Writes every column except CSindex, State included, so the database gives the key, which is read
// back through lastInsertId. The name and value loops skip the same column, so the placeholders
// and the values line up.
std::optional<int> insert(const TariffRow &row)
{
    QStringList names;
    QStringList marks;
    QSqlQuery q(Db::switchDb());
    for (int c = 0; c < TariffColumns::Count; ++c) {
        if (c == CsIndex)
            continue;
        names.append(name(c));
        marks.append(QStringLiteral("?"));
    }
    q.prepare(QStringLiteral("INSERT INTO PabxFee (%1) VALUES (%2)").arg(names.join(QStringLiteral(", ")),
                                                                         marks.join(QStringLiteral(", "))));
    for (int c = 0; c < TariffColumns::Count; ++c) {
        if (c != CsIndex)
            q.addBindValue(valueOf(row, c));
    }
    if (!exec(q, "insert row"))
        return std::nullopt;
    const QVariant id = q.lastInsertId();
    return id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt;
}

bool update(const TariffRow &row, const QList<int> &columns)
{
    QStringList sets;
    for (int c : columns) {
        // The same filter is used in both loops, so each placeholder gets its own value; State is
        // left out here because it is always written last.
        if (c >= 0 && c < TariffColumns::Count && c != CsIndex && c != State)
            sets.append(name(c) + QStringLiteral(" = ?"));
    }
    sets.append(QStringLiteral("State = ?"));
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("UPDATE PabxFee SET %1 WHERE CSindex = ?").arg(sets.join(QStringLiteral(", "))));
    for (int c : columns) {
        if (c >= 0 && c < TariffColumns::Count && c != CsIndex && c != State)
            q.addBindValue(valueOf(row, c));
    }
    q.addBindValue(row.state);
    q.addBindValue(row.csIndex);
    if (!exec(q, "update row"))
        return false;
    // True only when exactly one row matched, so a row whose CSindex is gone counts as a failure.
    return q.numRowsAffected() == 1;
}

} // namespace TariffTable
