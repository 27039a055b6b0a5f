#pragma once

#include "central/CentralSettings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// One connection to the central PostgreSQL (Qt's QPSQL driver) for the thread that makes
// it; removed again when this goes away. The password is read from the password file
// when connecting and handed to the driver only.
class CentralConnection
{
public:
    CentralConnection();
    ~CentralConnection();
    CentralConnection(const CentralConnection &) = delete;
    CentralConnection &operator=(const CentralConnection &) = delete;

    // Connects as settings.user with the password from settings.passwordFile. False, with
    // the reason (one line, no password), when the settings, the file or the server refuse.
    bool open(const CentralSettings &settings, QString *error);
    // Connects as another role (the group's administrator for --central-setup).
    bool openAs(const CentralSettings &settings, const QString &user, const QString &passwordFile, QString *error);
    void close();
    bool isOpen() const;

    QSqlDatabase &db() { return m_db; }

    // Whether the driver is there at all (libqt6sql6-psql).
    static bool driverAvailable();

private:
    QString m_name;
    QSqlDatabase m_db;
};

// A driver or server error as one line for the status bar and stderr.
QString centralErrorText(const QSqlError &error);
