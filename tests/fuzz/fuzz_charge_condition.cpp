// libFuzzer target: the call-charge window's number lists and filter into the condition
// its queries, settlement, reports and exports share (buildChargeCondition).
//
// Input: one byte of switches (account mode, period, paid marks, duration, amount, the
// period's end), two bytes of chosen classes, then UTF-8 text: the caller lines, a NUL
// byte, the called lines. Checked: each list entry gives the values its kind needs; every "?" of the
// condition (on Bill and on the day summary) has its value, the condition runs on an
// empty database of those columns, and a number typed alone in the caller list finds a
// record that has it. Anything else is a finding.

#include "billing/charges/ChargeCondition.h"
#include "core/TimeHelpers.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void finding(const char *what, const QString &detail)
{
    std::fprintf(stderr, "FINDING: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

QSqlDatabase &db()
{
    static QSqlDatabase d = [] {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
        c.setDatabaseName(QStringLiteral(":memory:"));
        if (!c.open())
            finding("no database", c.lastError().text());
        QSqlQuery q(c);
        q.exec(QStringLiteral("CREATE TABLE Bill (ID INTEGER PRIMARY KEY, Caller TEXT, Recver TEXT, Acc TEXT, "
                              "StartTime TEXT, TShCls INTEGER, TimeLen INTEGER, Total REAL, Paid INTEGER)"));
        q.exec(QStringLiteral("CREATE TABLE BillDaySum (Caller TEXT, Day TEXT, Acc TEXT, TShCls INTEGER, Paid INTEGER)"));
        return c;
    }();
    return d;
}

int count(const QString &table, const QString &where, const QVariantList &values)
{
    if (where.count(QLatin1Char('?')) != values.size())
        finding("marks and values differ", where);
    QSqlQuery q(db());
    if (!q.prepare(QStringLiteral("SELECT count(*) FROM %1%2").arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)))
        finding("the condition does not parse", where + QLatin1Char('\n') + q.lastError().text());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        finding("the condition does not run", where + QLatin1Char('\n') + q.lastError().text());
    return q.value(0).toInt();
}

int valuesOf(NumberAlternative::Kind kind)
{
    switch (kind) {
    case NumberAlternative::Ignored: return 0;
    case NumberAlternative::Equal:
    case NumberAlternative::Pattern: return 1;
    case NumberAlternative::Between:
    case NumberAlternative::NumericBetween: return 2;
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_charge_condition";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 3)
        return 0;

    const uint8_t flags = data[0];
    ChargeFilter f;
    f.accountsOnly = flags & 1;
    f.limitPeriod = flags & 2;
    f.unpaid = flags & 4;
    f.paid = flags & 8;
    f.longerThan = flags & 16;
    f.dearerThan = flags & 32;
    f.start = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    f.end = QDateTime(QDate(2024, 1, (flags & 64) ? 1 : 2), QTime((flags & 128) ? 12 : 0, 0));
    const unsigned classes = data[1] | (unsigned(data[2]) << 8);
    for (int c = 0; c < ChargeClassCount; ++c)
        f.classes[size_t(c)] = (classes >> c) & 1;
    const QByteArray text(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    const qsizetype nul = text.indexOf('\0');
    f.callerLines = QString::fromUtf8(text.left(nul < 0 ? text.size() : nul)).split(QLatin1Char('\n'));
    if (nul >= 0)
        f.calledLines = QString::fromUtf8(text.mid(nul + 1)).split(QLatin1Char('\n'));

    for (const QStringList *lines : {&f.callerLines, &f.calledLines}) {
        for (const QString &line : *lines) {
            for (const QString &entry : line.split(QLatin1Char(','))) {
                const NumberAlternative alt = numberAlternative(entry.trimmed(), f.accountsOnly);
                if (alt.values.size() != valuesOf(alt.kind))
                    finding("an entry's values do not fit its kind", entry);
            }
        }
    }

    const ChargeCondition c = buildChargeCondition(f);
    if (!c.valid)
        return 0;
    QSqlQuery clear(db());
    clear.exec(QStringLiteral("DELETE FROM Bill"));
    count(QStringLiteral("Bill"), c.billWhere(), c.billValues());
    if (c.summarizable)
        count(QStringLiteral("BillDaySum"), c.summaryWhere, c.summaryValues);

    // A number typed alone finds the record of that caller, when nothing else stands in
    // the way (no called list, a period that holds a moment).
    const QString first = c.callerLines.value(0).split(QLatin1Char(',')).value(0).trimmed();
    const NumberAlternative alt = numberAlternative(first, f.accountsOnly);
    if (alt.kind != NumberAlternative::Equal || f.accountsOnly || !c.calledLines.join(QString()).isEmpty()
        || (f.limitPeriod && f.start >= f.end))
        return 0;
    int cls = 0;
    while (!f.classes[size_t(cls)])
        ++cls;
    QSqlQuery insert(db());
    insert.prepare(QStringLiteral("INSERT INTO Bill (Caller, Recver, Acc, StartTime, TShCls, TimeLen, Total, Paid) "
                                  "VALUES (?, '', '', ?, ?, 10, 1, ?)"));
    insert.addBindValue(alt.values.value(0));
    insert.addBindValue(DbTime::text(f.start));
    insert.addBindValue(cls);
    insert.addBindValue(f.unpaid ? 0 : 1);
    if (!insert.exec())
        finding("the record could not be stored", insert.lastError().text());
    if (count(QStringLiteral("Bill"), c.billWhere(), c.billValues()) != 1)
        finding("a number typed alone does not find its record", c.callerLines.join(QLatin1Char('\n')));
    return 0;
}
