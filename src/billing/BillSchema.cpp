#include "billing/BillSchema.h"

#include "billing/BillChangesSql.h"
#include "billing/BillSummarySql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <sqlite3.h>

namespace {

bool hasTable(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(table);
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

} // namespace

bool billHasColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = ?"));
    q.addBindValue(table);
    q.addBindValue(column);
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

QStringList splitSqlScript(const QString &script)
{
    QStringList statements;
    QString current;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        current += line + QLatin1Char('\n');
        const QByteArray utf8 = current.toUtf8();
        // sqlite3_complete is true only once the text ends with a complete statement. A trigger
        // whose body holds semicolons therefore keeps collecting lines until its closing END;.
        if (sqlite3_complete(utf8.constData())) {
            const QString s = current.trimmed();
            // Blank text and a lone semicolon left between statements are dropped.
            if (!s.isEmpty() && s != QLatin1String(";"))
                statements.append(s);
            current.clear();
        }
    }
    return statements;
}

bool upgradeBillDb(QSqlDatabase db, QString *error)
{
    const bool addColumn = !billHasColumn(db, QStringLiteral("Bill"), QStringLiteral("CalledRaw"));
    const bool addSummary = !hasTable(db, QStringLiteral("BillDaySum"));
    const bool addChanges = !hasTable(db, QStringLiteral("BillChange"));
    if (!addColumn && !addSummary && !addChanges)
        return true;

    QSqlQuery q(db);
    const auto fail = [&](const QString &what) {
        if (error)
            *error = what + QStringLiteral(": ") + q.lastError().text();
        qWarning("Bill.db upgrade: %s: %s", qPrintable(what), qPrintable(q.lastError().text()));
        // When BEGIN itself failed, there is nothing to end and this ROLLBACK simply fails.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // IMMEDIATE takes the write lock at once, so no later step can fail for want of it.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(QStringLiteral("begin"));
    if (addColumn
        && !q.exec(QStringLiteral("ALTER TABLE Bill ADD COLUMN CalledRaw TEXT NOT NULL DEFAULT ''")))
        return fail(QStringLiteral("add CalledRaw"));
    if (addSummary) {
        for (const QString &statement : splitSqlScript(QString::fromUtf8(BillSummarySql))) {
            if (!q.exec(statement))
                return fail(QStringLiteral("summary"));
        }
    }
    if (addChanges) {
        for (const QString &statement : splitSqlScript(QString::fromUtf8(BillChangesSql))) {
            if (!q.exec(statement))
                return fail(QStringLiteral("changes"));
        }
    }
    if (!q.exec(QStringLiteral("COMMIT")))
        return fail(QStringLiteral("commit"));
    return true;
}
