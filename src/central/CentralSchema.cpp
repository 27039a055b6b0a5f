/*
 * Builds the central database's tables, records the schema version and grants the site role its
 * rights, all inside one transaction that any failing step rolls back, and reads the installed
 * version back for comparison with Version. Statements that must quote the role's name or password
 * are first composed by the server with format() and only then run. installedVersion checks that
 * the version table exists before reading it, so a database never set up reports NoSchema instead
 * of a query error, and checkVersion turns either outcome into the operator's text.
 */
#include "central/CentralSchema.h"

#include "central/CentralConnection.h"
#include "central/CentralTexts.h"

#include <QSqlQuery>
#include <QVariant>

namespace CentralSchema {

namespace {

// Run in array order: sites must exist before bill, whose site column references it, and the
// indexes come after bill. Because of IF NOT EXISTS, running all of them again on a set-up
// database changes nothing.
const char *const Tables[] = {
    "CREATE TABLE IF NOT EXISTS schema_version ("
    " version integer PRIMARY KEY,"
    " installed_at timestamptz NOT NULL DEFAULT now())",

    "CREATE TABLE IF NOT EXISTS sites ("
    " site text PRIMARY KEY,"
    " installation_id text NOT NULL,"
    " registered_at timestamptz NOT NULL DEFAULT now(),"
    " log_id text,"
    " seq_base bigint NOT NULL DEFAULT 0,"
    " shipped_seq bigint NOT NULL DEFAULT 0,"
    " resync_to bigint NOT NULL DEFAULT 0,"
    " shipped_at timestamptz)",

    "CREATE TABLE IF NOT EXISTS bill ("
    " site text NOT NULL REFERENCES sites (site),"
    " id bigint NOT NULL,"
    " billid bigint NOT NULL DEFAULT 0,"
    " csindex bigint NOT NULL DEFAULT 0,"
    " caller text NOT NULL DEFAULT '',"
    " acc text NOT NULL DEFAULT '',"
    " recver text NOT NULL DEFAULT '',"
    " dest text NOT NULL DEFAULT '',"
    " inpass text NOT NULL DEFAULT '',"
    " starttime timestamp,"
    " endtime timestamp,"
    " timelen bigint NOT NULL DEFAULT 0,"
    " tshcls integer NOT NULL DEFAULT 5,"
    " totalfee numeric(14,2) NOT NULL DEFAULT 0,"
    " total numeric(14,2) NOT NULL DEFAULT 0,"
    " feeratio numeric(14,2) NOT NULL DEFAULT 0,"
    " balance numeric(14,2) NOT NULL DEFAULT 0,"
    " tag numeric(14,2) NOT NULL DEFAULT 0,"
    " paid boolean NOT NULL DEFAULT false,"
    " inf text NOT NULL DEFAULT '',"
    " calledraw text NOT NULL DEFAULT '',"
    " stored_at timestamptz NOT NULL DEFAULT now(),"
    " deleted boolean NOT NULL DEFAULT false,"
    " change_seq bigint NOT NULL DEFAULT 0,"
    " PRIMARY KEY (site, id))",

    // A site's day (a range of start times), a caller's calls, the unpaid ones.
    "CREATE INDEX IF NOT EXISTS bill_site_day ON bill (site, starttime)",
    "CREATE INDEX IF NOT EXISTS bill_site_caller ON bill (site, caller)",
    "CREATE INDEX IF NOT EXISTS bill_paid ON bill (paid, site)",
};

// Grants made through the server's own quoting of the role's name (format %I).
const char *const Grants[] = {
    "REVOKE ALL ON TABLE schema_version, sites, bill FROM %I",
    "GRANT SELECT ON TABLE schema_version TO %I",
    "GRANT SELECT, INSERT, UPDATE ON TABLE sites, bill TO %I",
};

// The step's name goes in front of the driver's text, as in "create: " followed by the server's
// message, so the operator can tell which step failed.
QString fail(const QSqlQuery &q, const QString &what)
{
    return what + QStringLiteral(": ") + centralErrorText(q.lastError());
}

// Runs a statement the server composed with format(): the role's name and password are
// quoted by the server, never by us.
QString runFormatted(QSqlDatabase &db, const QString &format, const QVariantList &values, const QString &what)
{
    QSqlQuery q(db);
    QString placeholders;
    for (qsizetype i = 0; i < values.size(); ++i)
        placeholders += QStringLiteral(", CAST(? AS text)");
    if (!q.prepare(QStringLiteral("SELECT format(CAST(? AS text)") + placeholders + QStringLiteral(")")))
        return fail(q, what);
    q.addBindValue(format);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return fail(q, what);
    const QString statement = q.value(0).toString();
    // Releases the first result before the composed statement runs as a second query on the same
    // connection.
    q.finish();
    QSqlQuery run(db);
    if (!run.exec(statement))
        return fail(run, what);
    return QString();
}

} // namespace

QString setup(QSqlDatabase admin, const QString &siteRole, const QString &sitePassword)
{
    QSqlQuery q(admin);
    if (!q.exec(QStringLiteral("BEGIN")))
        return fail(q, QStringLiteral("begin"));
    // The rollback goes through a fresh query because q may hold the failed statement. The error
    // is returned unchanged, so each failure can be written as return abort(...).
    const auto abort = [&](const QString &error) {
        QSqlQuery(admin).exec(QStringLiteral("ROLLBACK"));
        return error;
    };
    for (const char *sql : Tables) {
        if (!q.exec(QLatin1String(sql)))
            return abort(fail(q, QStringLiteral("create")));
    }
    // ON CONFLICT DO NOTHING lets a second setup leave the existing version row in place without
    // failing.
    q.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?) ON CONFLICT (version) DO NOTHING"));
    q.addBindValue(Version);
    if (!q.exec())
        return abort(fail(q, QStringLiteral("version")));

    q.prepare(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"));
    q.addBindValue(siteRole);
    if (!q.exec() || !q.next())
        return abort(fail(q, QStringLiteral("role")));
    const bool roleExists = q.value(0).toInt() > 0;
    q.finish();
    if (!roleExists) {
        // A role that is missing is created only when a password is given; without one, setup
        // stops with an error instead of making a role that cannot log in.
        if (sitePassword.isEmpty())
            return abort(QStringLiteral("站点登录角色 %1 不存在").arg(siteRole));
        const QString e = runFormatted(admin, QStringLiteral("CREATE ROLE %I LOGIN PASSWORD %L"),
                                       {siteRole, sitePassword}, QStringLiteral("create role"));
        if (!e.isEmpty())
            return abort(e);
    }
    // REVOKE ALL runs first, so the role ends with exactly the rights granted after it, even when
    // a rerun finds grants from before.
    for (const char *grant : Grants) {
        const QString e = runFormatted(admin, QLatin1String(grant), {siteRole}, QStringLiteral("grant"));
        if (!e.isEmpty())
            return abort(e);
    }
    if (!q.exec(QStringLiteral("COMMIT")))
        return abort(fail(q, QStringLiteral("commit")));
    return QString();
}

int installedVersion(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    // to_regclass yields null for a missing table instead of raising an error, so this query
    // succeeds on a database that was never set up.
    if (!q.exec(QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL")) || !q.next()) {
        if (error)
            *error = centralErrorText(q.lastError());
        return -1;
    }
    if (!q.value(0).toBool())
        return NoSchema;
    // coalesce turns the NULL max() of an empty table into 0.
    if (!q.exec(QStringLiteral("SELECT coalesce(max(version), 0) FROM schema_version")) || !q.next()) {
        if (error)
            *error = centralErrorText(q.lastError());
        return -1;
    }
    return q.value(0).toInt();
}

QString checkVersion(QSqlDatabase db)
{
    QString error;
    const int found = installedVersion(db, &error);
    // NoSchema is -2 and would also pass found < 0, so it has to be tested first. A version above
    // Version is accepted; with Version 1, a found value of 0 yields oldSchema(0, 1).
    if (found == NoSchema)
        return CentralTexts::noSchema();
    if (found < 0)
        return error;
    if (found < Version)
        return CentralTexts::oldSchema(found, Version);
    return QString();
}

} // namespace CentralSchema
