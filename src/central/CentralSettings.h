#pragma once

#include <QString>
#include <QStringList>

class KelvanSettings;

// Where this site ships its call records: the section [Central] of Kelvan.ini.
//
//   Host, Port (5432)   the group's PostgreSQL server
//   Database, User      its database and the sites' login role
//   PasswordFile        a file holding the role's password on its first line, readable by its
//                       owner only; the password is read at each connection and is never
//                       logged, shown or kept beyond it
//   SslMode (prefer)    disable, allow, prefer, require, verify-ca, verify-full (PostgreSQL's
//                       modes); verify-ca and verify-full need SslRootCert, the CA certificate
//   Site                this site's name, unique in the group
//
// Shipping is off while the section is absent; once it is there it is on, and settings that
// cannot work (validate()) are reported like a server that cannot be reached.
struct CentralSettings
{
    static constexpr char Section[] = "Central";
    static constexpr int DefaultPort = 5432;
    static constexpr int MaxSiteLength = 64;

    bool configured = false; // the section exists
    QString host;
    int port = DefaultPort;
    QString database;
    QString user;
    QString passwordFile;
    QString sslMode = QStringLiteral("prefer");
    QString sslRootCert;
    QString site;

    static CentralSettings read(const KelvanSettings &settings);
    // Writes every key of the section (the file is made when missing).
    bool save(KelvanSettings &settings, QString *error = nullptr) const;
    // Removes the section: shipping off.
    static bool remove(KelvanSettings &settings, QString *error = nullptr);

    // The first thing that keeps these settings from working (the operator's text), or
    // an empty text. The password file itself is checked by readPasswordFile().
    QString validate() const;
    // The same for what reaching the server needs (Host, Port, Database, User, SSL): what
    // --central-setup, run with the administrator's role, asks.
    QString validateServer() const;

    // PostgreSQL's SSL modes, in the order the page offers them.
    static QStringList sslModes();

    // The driver's connect options: SSL mode and root certificate, timeouts that let a cut
    // network fail within a minute instead of hanging, the program's name. No password.
    QString connectOptions() const;
};

// Reads the password from the first line of file (its line end dropped). Refuses a file
// that others than its owner may read or write, or that is not a regular file. Returns the
// operator's text of the refusal, empty on success.
QString readPasswordFile(const QString &file, QString *password);
