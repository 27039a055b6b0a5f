/*
 * Builds the central PostgreSQL store for a test on a PgServer and compares it with a site's
 * SQLite Bill.db. create() writes the site role's password file, makes the database and runs
 * CentralSchema::setup as the administrator. settings() and configure() then give a site the
 * connection details it needs, and value(), column() and exec() run administrator queries on the
 * same database. differences() reads both sides into text per field and reports each disagreement.
 * fillBill() seeds a Bill.db with predictable records that those comparisons can check.
 */
#include "CentralRig.h"

#include "central/CentralConnection.h"
#include "central/CentralSchema.h"
#include "core/KelvanSettings.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace {

// Formats a number with two decimals, so a value read as 12.5 from one store and as 12.50 from the
// other both give "12.50".
QString money(const QVariant &v)
{
    return QString::number(v.toDouble(), 'f', 2);
}

} // namespace

bool writeSecret(const QString &path, const QString &text)
{
    QFile f(path);
    // Truncate drops any older, longer content, so the file holds just the new line.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Limits the file to owner read and write. The result of setPermissions is not consulted, so
    // only the write decides the return value.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The text goes out as UTF-8 followed by one newline; true when at least one byte was written.
    return f.write(text.toUtf8() + '\n') > 0;
}

CentralRig::CentralRig(PgServer &server) : m_server(server) {}

QString CentralRig::sitePasswordFile() const
{
    // Depends on m_database, so each database has its own file: for database "c1" it is the server
    // folder followed by "-c1-site.pw".
    return m_server.folder() + QStringLiteral("-%1-site.pw").arg(m_database);
}

bool CentralRig::create(const QString &name, QString *error)
{
    // Set first because sitePasswordFile() and settings() both read it.
    m_database = name;
    // The password file is written before the database exists, so a failure here stops create()
    // before anything is made on the server.
    if (!writeSecret(sitePasswordFile(), QStringLiteral("site-pw"))) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(sitePasswordFile());
        return false;
    }
    if (!m_server.createDatabase(name, error))
        return false;
    // Set up as --central-setup does, with the administrator's role over TCP.
    CentralSettings s = settings(QStringLiteral("setup"));
    CentralConnection admin;
    // Uses the administrator's user and password file but the host, port and database from
    // settings(), so setup runs over the same TCP path a site uses.
    if (!admin.openAs(s, m_server.adminUser(), m_server.adminPasswordFile(), error))
        return false;
    QString password;
    // Reads back the password just written, so the role's password is whatever the file holds.
    readPasswordFile(sitePasswordFile(), &password);
    // setup reports failure as non-empty text rather than as a bool.
    const QString e = CentralSchema::setup(admin.db(), siteRole(), password);
    if (!e.isEmpty()) {
        if (error)
            *error = e;
        return false;
    }
    return true;
}

CentralSettings CentralRig::settings(const QString &site) const
{
    // Points a site at this database as the site role, using the test server's host and port with
    // SSL off and the site name given.
    CentralSettings s;
    s.configured = true;
    s.host = m_server.host();
    s.port = m_server.port();
    s.database = m_database;
    s.user = siteRole();
    s.passwordFile = sitePasswordFile();
    s.sslMode = QStringLiteral("disable");
    s.site = site;
    return s;
}

bool CentralRig::configure(const QString &home, const QString &site) const
{
    KelvanSettings ini(home + QStringLiteral("/Kelvan.ini"));
    // Saves through KelvanSettings into home's Kelvan.ini; the result is that of save().
    return settings(site).save(ini);
}

qint64 CentralRig::value(const QString &sql)
{
    return m_server.value(m_database, sql);
}

QStringList CentralRig::column(const QString &sql)
{
    QStringList out;
    // Runs on the administrator's connection to this database and keeps only the first column of
    // each row, as text.
    QSqlQuery q(m_server.admin(m_database));
    if (!q.exec(sql))
        return {QStringLiteral("<error: %1>").arg(q.lastError().text())};
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

bool CentralRig::exec(const QString &sql, QString *error)
{
    return m_server.exec(m_database, sql, error);
}

QStringList CentralRig::differences(const QString &billDb, const QString &site, bool withDeleted)
{
    // Field labels in the order of the selected columns after the ID: names[f] labels text f,
    // which is query column f + 1.
    static const char *const names[] = {"billid", "csindex", "caller", "acc", "recver", "dest", "inpass",
                                        "starttime", "endtime", "timelen", "tshcls", "totalfee", "total",
                                        "feeratio", "balance", "tag", "paid", "inf", "calledraw"};
    constexpr int Fields = 19;
    const auto texts = [](const QSqlQuery &q) {
        QStringList t;
        // Columns 12 to 16 (totalfee through tag) go through money() so SQLite's reals and the
        // central numbers compare as equal text; the rest compare by toString().
        for (int i = 1; i <= Fields; ++i)
            t.append(i >= 12 && i <= 16 ? money(q.value(i)) : q.value(i).toString());
        return t;
    };

    QHash<qint64, QStringList> local;
    {
        // A unique connection name per call keeps repeated or concurrent calls from replacing each
        // other's registered connection.
        static std::atomic_int counter{0};
        const QString name = QStringLiteral("rig-bill-%1").arg(++counter);
        {
            // The handle lives in its own block so it is released before removeDatabase(), which
            // Qt needs in order to drop the connection cleanly.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(billDb);
            // Read-only, and waits up to 5000 ms on a lock held by the program under test instead
            // of failing at once.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
            if (!db.open())
                return {QStringLiteral("cannot open %1").arg(billDb)};
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT ID, BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, "
                                       "EndTime, TimeLen, TShCls, TotalFee, Total, Feeratio, Balance, Tag, Paid, Inf, "
                                       "CalledRaw FROM Bill")))
                return {q.lastError().text()};
            // Keyed by ID; each value holds the 19 texts in names order.
            while (q.next())
                local.insert(q.value(0).toLongLong(), texts(q));
        }
        QSqlDatabase::removeDatabase(name);
    }

    QStringList out;
    QSqlQuery q(m_server.admin(m_database));
    // Times are formatted to match SQLite's text form, and paid is cast to int so a boolean
    // compares with SQLite's 0 or 1.
    q.prepare(QStringLiteral("SELECT id, billid, csindex, caller, acc, recver, dest, inpass, "
                             "to_char(starttime, 'YYYY-MM-DD HH24:MI:SS'), to_char(endtime, 'YYYY-MM-DD HH24:MI:SS'), "
                             "timelen, tshcls, totalfee, total, feeratio, balance, tag, paid::int, inf, calledraw "
                             "FROM bill WHERE site = ?")
              + (withDeleted ? QString() : QStringLiteral(" AND NOT deleted")));
    q.addBindValue(site);
    if (!q.exec())
        return {q.lastError().text()};
    // IDs seen centrally, so the second pass can report local records the central side lacks.
    QHash<qint64, bool> seen;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        seen.insert(id, true);
        const auto it = local.constFind(id);
        if (it == local.cend()) {
            out.append(QStringLiteral("ID %1 not local").arg(id));
            continue;
        }
        const QStringList there = texts(q);
        for (int f = 0; f < Fields; ++f) {
            if (there.at(f) != it->at(f))
                out.append(QStringLiteral("ID %1: %2 %3 != %4").arg(id).arg(QLatin1String(names[f]), it->at(f), there.at(f)));
        }
    }
    // Missing reports come after all central-side reports, in QHash order, which is unspecified.
    for (auto it = local.cbegin(); it != local.cend(); ++it) {
        if (!seen.contains(it.key()))
            out.append(QStringLiteral("ID %1 missing").arg(it.key()));
    }
    return out;
}

bool fillBill(const QString &billDb, int count, const QDateTime &from, QString *error)
{
    // Unique connection name per call, as in differences().
    static std::atomic_int counter{0};
    const QString name = QStringLiteral("rig-fill-%1").arg(++counter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(billDb);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            // All inserts share one explicit transaction. The loop stops at the first failed
            // insert, and COMMIT is issued only when every insert succeeded.
            ok = q.exec(QStringLiteral("BEGIN"));
            // TotalFee, Tag, Paid and Inf are fixed in the SQL; the 15 placeholders are bound in
            // order by the calls below.
            ok = ok && q.prepare(QStringLiteral(
                           "INSERT INTO Bill (BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, EndTime, "
                           "TimeLen, TShCls, TotalFee, Total, Feeratio, Balance, Tag, Paid, Inf, CalledRaw) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0, 0, '', ?)"));
            // Worked through for i = 2: start is from plus 74 s and the length is 10 + 14 = 24 s.
            // Caller is "8002" and Acc is empty (2 % 3 != 0). Recver and CalledRaw are
            // "020000002", TShCls is 5, Total 0.26, Feeratio 0.2 and Balance 999.98.
            for (int i = 0; ok && i < count; ++i) {
                // Starts are 37 s apart, so every record has a distinct start time.
                const QDateTime start = from.addSecs(qint64(i) * 37);
                // Lengths run from 10 to 609 seconds, in steps of 7 taken modulo 600.
                const int seconds = 10 + (i * 7) % 600;
                q.addBindValue(i % 600);
                q.addBindValue(i % 100);
                q.addBindValue(QString::number(8000 + i % 100));
                // Every third record carries an account number from 1 to 40; the others have an
                // empty one.
                q.addBindValue(i % 3 == 0 ? QString::number(1 + i % 40) : QStringLiteral(""));
                q.addBindValue(QStringLiteral("0%1").arg(20000000 + i));
                // Odd and even records alternate between two Dest values, with TShCls 1 and 5
                // respectively below.
                q.addBindValue(i % 2 ? QStringLiteral("国内长途") : QStringLiteral("市话"));
                q.addBindValue(i % 5 == 0 ? QStringLiteral("*") : QStringLiteral(""));
                q.addBindValue(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                q.addBindValue(start.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                q.addBindValue(seconds);
                q.addBindValue(i % 2 ? 1 : 5);
                q.addBindValue(double((i * 13) % 2000) / 100.0);
                q.addBindValue(i % 2 ? 0.6 : 0.2);
                q.addBindValue(double(100000 - i) / 100.0);
                q.addBindValue(QStringLiteral("0%1").arg(20000000 + i));
                ok = q.exec();
            }
            if (ok)
                ok = q.exec(QStringLiteral("COMMIT"));
            // BEGIN, prepare and insert all run on q, so its last error is the one that stopped
            // the work.
            if (!ok && error)
                *error = q.lastError().text();
        } else if (error) {
            *error = db.lastError().text();
        }
        db.close();
    }
    // Called after the block ends, so no QSqlDatabase handle still refers to the connection.
    QSqlDatabase::removeDatabase(name);
    return ok;
}
