#include "billing/BillArchives.h"

#include "billing/charges/ChargeDisplay.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace BillArchives {

namespace {

// Schema names of the attached archives: "arch0" ... "arch9".
QString schemaName(int i)
{
    return QStringLiteral("arch%1").arg(i);
}

bool isArchiveSchema(const QString &name)
{
    // This pattern is how archives are told apart from main, temp and any other attached schema; a
    // name such as "arch" or "archive" does not match.
    static const QRegularExpression re(QStringLiteral("^arch\\d+$"));
    return re.match(name).hasMatch();
}

// The view's columns: the fields every reader of call records names.
QString columns()
{
    return BillField::selectList();
}

QString canonical(const QString &file)
{
    // canonicalFilePath() is empty for a file that does not exist, so the absolute path is used
    // then; two spellings of one existing file compare equal in use().
    const QString c = QFileInfo(file).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(file).absoluteFilePath() : c;
}

bool viewExists(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // The view is temporary, so it is listed in temp.sqlite_master, not in main's.
    return q.exec(QStringLiteral("SELECT count(*) FROM temp.sqlite_master WHERE type = 'view' AND name = 'Bill'"))
           && q.next() && q.value(0).toInt() == 1;
}

// Back to Bill.db alone: the view dropped, every archive detached.
void reset(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("DROP VIEW IF EXISTS temp.Bill"));
    QStringList attached;
    if (q.exec(QStringLiteral("PRAGMA database_list"))) {
        while (q.next()) {
            const QString name = q.value(1).toString();
            if (isArchiveSchema(name))
                attached.append(name);
        }
    }
    q.finish();
    for (const QString &name : std::as_const(attached)) {
        // The name comes from the connection's own list and matches "arch<n>".
        if (!q.exec(QStringLiteral("DETACH DATABASE ") + name))
            qWarning("Call-record archives: detach %s: %s", qPrintable(name), qPrintable(q.lastError().text()));
    }
}

} // namespace

QString folder(const QString &dataDir)
{
    return dataDir + QStringLiteral("/Archive");
}

QString fileName(int year)
{
    // The year is padded to four digits: 2023 gives "Bill-2023.db" and 987 gives "Bill-0987.db".
    return QStringLiteral("Bill-%1.db").arg(year, 4, 10, QLatin1Char('0'));
}

QString filePath(const QString &dataDir, int year)
{
    return folder(dataDir) + QLatin1Char('/') + fileName(year);
}

QList<int> years(const QString &dataDir)
{
    // Only names with exactly four digits match; any other file in the folder is ignored.
    static const QRegularExpression re(QStringLiteral("^Bill-(\\d{4})\\.db$"));
    QList<int> out;
    const QStringList names = QDir(folder(dataDir)).entryList(QDir::Files);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = re.match(name);
        if (m.hasMatch())
            out.append(m.captured(1).toInt());
    }
    std::sort(out.begin(), out.end());
    return out;
}

QStringList filesFor(const QString &dataDir, bool hasPeriod, const QDateTime &start, const QDateTime &end)
{
    QStringList out;
    // The period is [start, end): its last second is in the year of end less one second.
    const int first = hasPeriod ? start.date().year() : 0;
    // Example: a period ending at 2024-01-01 00:00:00 gives last = 2023, so a period covering
    // exactly 2023 reads Bill-2023.db alone. Without a period, first = 0 and last = 9999 keep
    // every year found.
    const int last = hasPeriod ? end.addSecs(-1).date().year() : 9999;
    for (int year : years(dataDir)) {
        if (year >= first && year <= last)
            out.append(filePath(dataDir, year));
    }
    return out;
}

QStringList inUse(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA database_list")))
        return out;
    while (q.next()) {
        // Column 1 of database_list is the schema name and column 2 is the file path.
        if (isArchiveSchema(q.value(1).toString()))
            out.append(q.value(2).toString());
    }
    return out;
}

bool use(QSqlDatabase &db, const QStringList &files, QString *error)
{
    QStringList wanted;
    for (const QString &f : files)
        wanted.append(canonical(f));
    QStringList current;
    for (const QString &f : inUse(db))
        current.append(canonical(f));
    const bool hasView = viewExists(db);
    // The lists are compared in order, so the same files attached in a different order still
    // rebuild the view. With no archives wanted, no view may remain; with archives, the view must
    // exist.
    if (current == wanted && (wanted.isEmpty() ? !hasView : hasView))
        return true;

    // The numbering restarts at arch0, and the old view, which names the old schemas, is dropped
    // before they are detached.
    reset(db);
    if (wanted.isEmpty())
        return true;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        reset(db);
        return false;
    };
    // The count is checked before anything is attached, so too many files attach none.
    if (wanted.size() > MaxAttached)
        return fail(QStringLiteral("%1 archive files, at most %2 can be read together").arg(wanted.size()).arg(MaxAttached));

    QSqlQuery q(db);
    QStringList arms{QStringLiteral("SELECT %1 FROM main.Bill").arg(columns())};
    for (int i = 0; i < wanted.size(); ++i) {
        if (!QFileInfo(wanted.at(i)).isFile())
            return fail(QStringLiteral("missing archive %1").arg(wanted.at(i)));
        // A read-only connection attaches read-only.
        q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + schemaName(i));
        q.addBindValue(wanted.at(i));
        if (!q.exec())
            return fail(QStringLiteral("attach %1: %2").arg(wanted.at(i), q.lastError().text()));
        const QString s = schemaName(i);
        // An archived row whose ID is also in main.Bill is left out, so the row in Bill.db is the
        // one shown.
        arms.append(QStringLiteral("SELECT %1 FROM %2.Bill AS a WHERE NOT EXISTS (SELECT 1 FROM main.Bill AS m WHERE m.ID = a.ID)")
                        .arg(columns(), s));
    }
    if (!q.exec(QStringLiteral("CREATE TEMP VIEW Bill AS ") + arms.join(QStringLiteral(" UNION ALL "))))
        return fail(QStringLiteral("archive view: %1").arg(q.lastError().text()));
    return true;
}

} // namespace BillArchives
