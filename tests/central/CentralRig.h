#pragma once

#include "PgServer.h"

#include "central/CentralSettings.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The central store for a test: a database of the test's PgServer, set up as
// --central-setup would (the site role kelvan_site with its password), and the [Central]
// settings a site uses to reach it.
class CentralRig
{
public:
    explicit CentralRig(PgServer &server);

    // A fresh database named name with the central tables; false with error on failure.
    // The site role belongs to the whole server, so its password is the same for all.
    bool create(const QString &name, QString *error = nullptr);

    PgServer &server() { return m_server; }
    QString database() const { return m_database; }
    static QString siteRole() { return QStringLiteral("kelvan_site"); }
    // The site role's password file (mode 600).
    QString sitePasswordFile() const;

    // [Central] for a site (SslMode disable: the test server has no certificate).
    CentralSettings settings(const QString &site) const;
    // Writes them into the program folder's Kelvan.ini.
    bool configure(const QString &home, const QString &site) const;

    // Administrator's queries on the central database.
    qint64 value(const QString &sql);
    QStringList column(const QString &sql);
    bool exec(const QString &sql, QString *error = nullptr);

    // The differences between the Bill rows of a site's Bill.db and the site's rows of
    // the central bill, field by field ("ID 12: caller 8001 != 8002", "ID 7 missing", "ID 9
    // not local"); deleted central rows are compared only when withDeleted. Empty when
    // they agree.
    QStringList differences(const QString &billDb, const QString &site, bool withDeleted = false);

private:
    PgServer &m_server;
    QString m_database;
    QString m_folder;
};

// Writes a file with mode 600 holding text (a password file).
bool writeSecret(const QString &path, const QString &text);

// Adds count call records to Bill of a Bill.db straight through SQL (records stored before
// shipping was configured); callers 8000-8099, distinct start times from `from` on.
bool fillBill(const QString &billDb, int count, const QDateTime &from, QString *error = nullptr);
