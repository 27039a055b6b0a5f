#include "central/CentralConnection.h"

#include <QSqlQuery>
#include <QStringList>

#include <atomic>

namespace {

constexpr char Driver[] = "QPSQL";

QString nextName()
{
    static std::atomic_int counter{0};
    return QStringLiteral("Central-%1").arg(++counter);
}

} // namespace

QString centralErrorText(const QSqlError &error)
{
    // The server's text is the useful part; the driver's ("Unable to connect") adds nothing
    // when the server said something.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    // The first two lines say it; the driver's empty "()" (no error code) says nothing.
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString l = line.trimmed();
        if (l.endsWith(QLatin1String("()")))
            l.chop(2);
        l = l.trimmed();
        if (!l.isEmpty() && lines.size() < 2)
            lines.append(l);
    }
    return lines.join(QStringLiteral("; "));
}

CentralConnection::CentralConnection() : m_name(nextName()) {}

CentralConnection::~CentralConnection()
{
    close();
}

bool CentralConnection::driverAvailable()
{
    return QSqlDatabase::isDriverAvailable(QLatin1String(Driver));
}

bool CentralConnection::open(const CentralSettings &settings, QString *error)
{
    const QString why = settings.validate();
    if (!why.isEmpty()) {
        close();
        if (error)
            *error = why;
        return false;
    }
    return openAs(settings, settings.user, settings.passwordFile, error);
}

bool CentralConnection::openAs(const CentralSettings &settings, const QString &user, const QString &passwordFile,
                               QString *error)
{
    close();
    QString why = settings.validateServer();
    if (why.isEmpty() && !driverAvailable())
        why = QStringLiteral("PostgreSQL 驱动未安装（libqt6sql6-psql）");
    QString password;
    if (why.isEmpty())
        why = readPasswordFile(passwordFile, &password);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    m_db = QSqlDatabase::addDatabase(QLatin1String(Driver), m_name);
    m_db.setHostName(settings.host);
    m_db.setPort(settings.port);
    m_db.setDatabaseName(settings.database);
    m_db.setUserName(user);
    m_db.setConnectOptions(settings.connectOptions());
    // The password goes to the driver's open only; it is not kept in the connection.
    const bool ok = m_db.open(user, password);
    password.fill(QLatin1Char('\0'));
    if (!ok) {
        if (error)
            *error = centralErrorText(m_db.lastError());
        close();
        return false;
    }
    // A statement that hangs (a lock held elsewhere, a server in trouble) ends with an
    // error instead of holding the shipper for ever.
    QSqlQuery(m_db).exec(QStringLiteral("SET statement_timeout = '120s'"));
    // The server's notices ("already exists, skipping") are not for the operator.
    QSqlQuery(m_db).exec(QStringLiteral("SET client_min_messages = warning"));
    return true;
}

void CentralConnection::close()
{
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
    }
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

bool CentralConnection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}
