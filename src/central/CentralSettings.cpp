/*
 * Reads and writes the [Central] section, checks that its values can work, builds the driver's
 * connect options and reads the password file. read() trims every value and falls back to prefer
 * for an empty SslMode. validate() runs the server checks first, then the password file's name and
 * the site. connectOptions() joins options with ';', which is why validateServer() refuses any
 * text holding one. readPasswordFile() checks the opened file's own modes, takes its first line
 * and zeroes the buffers it used.
 */
#include "central/CentralSettings.h"

#include "central/CentralTexts.h"
#include "core/KelvanSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Section = QString::fromLatin1(CentralSettings::Section);

// A value for the driver's option list: quoted as libpq reads it. The list is split at
// ";" by the driver, so a value holding one is refused by validate().
QString optionValue(const QString &value)
{
    // The path /etc/o'k.pem becomes '/etc/o\'k.pem'. Backslashes are doubled first, so the escape
    // added for a quote is not doubled in turn.
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

bool hasControl(const QString &text)
{
    for (QChar c : text) {
        // Tabs, newlines and DEL all count as control characters.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

CentralSettings CentralSettings::read(const KelvanSettings &settings)
{
    CentralSettings c;
    // Only the section's presence decides this; with the section absent, every field keeps its
    // default.
    c.configured = settings.hasSection(Section);
    if (!c.configured)
        return c;
    c.host = settings.text(Section, QStringLiteral("Host")).trimmed();
    c.port = settings.integer(Section, QStringLiteral("Port"), DefaultPort, 1, 65535);
    c.database = settings.text(Section, QStringLiteral("Database")).trimmed();
    c.user = settings.text(Section, QStringLiteral("User")).trimmed();
    c.passwordFile = settings.text(Section, QStringLiteral("PasswordFile")).trimmed();
    // A value of "Require " becomes "require". An explicit empty SslMode would bypass the default
    // passed in, so prefer is set again afterwards.
    c.sslMode = settings.text(Section, QStringLiteral("SslMode"), QStringLiteral("prefer")).trimmed().toLower();
    if (c.sslMode.isEmpty())
        c.sslMode = QStringLiteral("prefer");
    c.sslRootCert = settings.text(Section, QStringLiteral("SslRootCert")).trimmed();
    c.site = settings.text(Section, QStringLiteral("Site")).trimmed();
    return c;
}

bool CentralSettings::save(KelvanSettings &settings, QString *error) const
{
    // Every key is written, empty ones included, and Port is written as text.
    QVariantMap values{
        {QStringLiteral("Host"), host},
        {QStringLiteral("Port"), QString::number(port)},
        {QStringLiteral("Database"), database},
        {QStringLiteral("User"), user},
        {QStringLiteral("PasswordFile"), passwordFile},
        {QStringLiteral("SslMode"), sslMode},
        {QStringLiteral("SslRootCert"), sslRootCert},
        {QStringLiteral("Site"), site},
    };
    return settings.save(Section, values, error);
}

bool CentralSettings::remove(KelvanSettings &settings, QString *error)
{
    return settings.removeSection(Section, error);
}

QStringList CentralSettings::sslModes()
{
    return {QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
            QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
}

QString CentralSettings::validate() const
{
    const QString server = validateServer();
    if (!server.isEmpty())
        return server;
    if (passwordFile.isEmpty())
        return CentralTexts::missingSetting(QStringLiteral("PasswordFile"));
    if (site.isEmpty())
        return CentralTexts::missingSetting(QStringLiteral("Site"));
    // Length is counted in QString's UTF-16 units, so at most 64 of them are allowed.
    if (site.size() > MaxSiteLength || hasControl(site))
        return CentralTexts::badSetting(QStringLiteral("Site"), site);
    return QString();
}

QString CentralSettings::validateServer() const
{
    // Checked in this order, and the first empty one is the one reported; SslRootCert may be
    // empty.
    const std::pair<const char *, const QString *> required[] = {
        {"Host", &host}, {"Database", &database}, {"User", &user},
    };
    for (const auto &[key, value] : required) {
        if (value->isEmpty())
            return CentralTexts::missingSetting(QLatin1String(key));
    }
    // Texts that go into the driver's option list or the connection string.
    const std::pair<const char *, const QString *> plain[] = {
        {"Host", &host}, {"Database", &database}, {"User", &user}, {"SslRootCert", &sslRootCert},
    };
    for (const auto &[key, value] : plain) {
        if (value->contains(QLatin1Char(';')) || hasControl(*value))
            return CentralTexts::badSetting(QLatin1String(key), *value);
    }
    if (host.contains(QLatin1Char(' ')))
        return CentralTexts::badSetting(QStringLiteral("Host"), host);
    // An exact match against the list; read() has already lowered the case.
    if (!sslModes().contains(sslMode))
        return CentralTexts::badSetting(QStringLiteral("SslMode"), sslMode);
    if (sslMode == QLatin1String("verify-ca") || sslMode == QLatin1String("verify-full")) {
        if (sslRootCert.isEmpty())
            return CentralTexts::needsRootCert(sslMode);
        // False for a missing path and for a directory.
        if (!QFileInfo(sslRootCert).isFile())
            return CentralTexts::noRootCert(sslRootCert);
    }
    return QString();
}

QString CentralSettings::connectOptions() const
{
    QStringList o;
    // sslmode is not quoted: after validate() it is one of the fixed list's words.
    o << QStringLiteral("sslmode=") + sslMode;
    if (!sslRootCert.isEmpty())
        o << QStringLiteral("sslrootcert=") + optionValue(sslRootCert);
    // A server that does not answer: give up on connecting after 10 s, and on a connection
    // whose data stays unacknowledged for 30 s (a cut network), instead of waiting for
    // the system's TCP timeouts (many minutes).
    o << QStringLiteral("connect_timeout=10") << QStringLiteral("keepalives=1")
      << QStringLiteral("keepalives_idle=10") << QStringLiteral("keepalives_interval=5")
      << QStringLiteral("keepalives_count=3") << QStringLiteral("tcp_user_timeout=30000")
      << QStringLiteral("application_name=kelvan");
    // The result reads like sslmode=prefer;connect_timeout=10;keepalives=1 and so on, ending in
    // application_name=kelvan.
    return o.join(QLatin1Char(';'));
}

QString readPasswordFile(const QString &file, QString *password)
{
    const QByteArray path = QFile::encodeName(file);
    // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return CentralTexts::noPasswordFile(file);
    // The modes of what was opened, not of a name that may point elsewhere by now.
    struct stat st {};
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = CentralTexts::noPasswordFile(file);
    else if (!S_ISREG(st.st_mode))
        refusal = CentralTexts::passwordFileNotFile(file);
    else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        refusal = CentralTexts::passwordFileOpen(file);
    QByteArray bytes;
    if (refusal.isEmpty()) {
        char buffer[4096];
        ssize_t n = 0;
        do {
            // A single read of up to 4096 bytes, retried when a signal interrupts it; only those
            // bytes are looked at.
            n = ::read(fd, buffer, sizeof buffer);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            refusal = CentralTexts::noPasswordFile(file);
        else
            bytes = QByteArray(buffer, int(n));
        // Nothing of the password stays in the stack buffer.
        for (char &c : buffer)
            const_cast<volatile char &>(c) = 0;
    }
    ::close(fd);
    if (!refusal.isEmpty())
        return refusal;
    // A file holding "secret\r\nnext" yields "secret".
    const qsizetype end = bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    // An empty first line is refused even when later lines hold text.
    if (line.isEmpty())
        return CentralTexts::passwordFileEmpty(file);
    *password = QString::fromUtf8(line);
    bytes.fill('\0');
    line.fill('\0');
    return QString();
}
