/*
 * Reads and writes an INI file through a QSettings object made afresh in each call from
 * m_filePath. An empty path makes reads return the fallback or nothing, and makes writes fail with
 * a message. The typed readers all go through text(), then trim, parse and range-check, falling
 * back and reporting through warnBadValue(). save() and removeSection() ask for an atomic sync and
 * turn the QSettings status into text.
 */
#include "core/KelvanSettings.h"

#include <QMutex>
#include <QSet>
#include <QSettings>

#include <cstdio>

namespace {

QString keyPath(const QString &section, const QString &key)
{
    // QSettings separates groups from keys with '/', so section "Web" with key "Port" reads Port
    // in [Web].
    return section + QLatin1Char('/') + key;
}

// The raw text of a value, or a null string when there is none. QSettings turns a value
// with commas into a list; join it back, since every setting here is one text.
QString rawValue(const QSettings &s, const QString &section, const QString &key)
{
    const QVariant v = s.value(keyPath(section, key));
    if (!v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

QString statusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::NoError:
        return QString();
    case QSettings::AccessError:
        return QStringLiteral("the file cannot be written");
    case QSettings::FormatError:
        return QStringLiteral("the file cannot be read as INI");
    }
    // Reached only for a status outside the three handled cases.
    return QStringLiteral("unknown error");
}

} // namespace

bool KelvanSettings::hasSection(const QString &section) const
{
    // Goes through keys(), so an empty path or a missing file means the section is absent.
    return !keys(section).isEmpty();
}

QStringList KelvanSettings::keys(const QString &section) const
{
    if (m_filePath.isEmpty())
        return {};
    QSettings s(m_filePath, QSettings::IniFormat);
    s.beginGroup(section);
    // childKeys() lists only the keys directly in the group, not those of its subgroups.
    return s.childKeys();
}

QString KelvanSettings::text(const QString &section, const QString &key, const QString &fallback) const
{
    if (m_filePath.isEmpty())
        return fallback;
    const QSettings s(m_filePath, QSettings::IniFormat);
    const QString v = rawValue(s, section, key);
    // Only a null value chooses the fallback; a key that is present with an empty value returns
    // empty text.
    return v.isNull() ? fallback : v;
}

int KelvanSettings::integer(const QString &section, const QString &key, int fallback, int min, int max) const
{
    // The text is read with no fallback, so a missing key returns fallback without a warning. Only
    // a value that is present but bad gets warned about.
    const QString v = text(section, key).trimmed();
    if (v.isEmpty())
        return fallback;
    bool ok = false;
    const int n = v.toInt(&ok);
    // For example, "12x" fails to parse and "70" with max 60 is out of range; both give the
    // fallback with a warning.
    if (!ok || n < min || n > max) {
        warnBadValue(section, key, v, QString::number(fallback));
        return fallback;
    }
    return n;
}

double KelvanSettings::number(const QString &section, const QString &key, double fallback, double min,
                              double max) const
{
    const QString v = text(section, key).trimmed();
    if (v.isEmpty())
        return fallback;
    bool ok = false;
    const double n = v.toDouble(&ok);
    if (!ok || !(n >= min && n <= max)) { // also refuses NaN
        warnBadValue(section, key, v, QString::number(fallback));
        return fallback;
    }
    return n;
}

bool KelvanSettings::flag(const QString &section, const QString &key, bool fallback) const
{
    // The text is lowercased first, so "Yes" and "ON" count as true.
    const QString v = text(section, key).trimmed().toLower();
    if (v.isEmpty())
        return fallback;
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("off"))
        return false;
    // The fallback is reported as "1" or "0".
    warnBadValue(section, key, v, fallback ? QStringLiteral("1") : QStringLiteral("0"));
    return fallback;
}

bool KelvanSettings::save(const QString &section, const QVariantMap &values, QString *error)
{
    if (m_filePath.isEmpty()) {
        if (error)
            *error = QStringLiteral("no settings file");
        return false;
    }
    QSettings s(m_filePath, QSettings::IniFormat);
    // Only a whole new file replaces the old one; never a file written in place.
    s.setAtomicSyncRequired(true);
    // This is checked before any write, so an existing file that cannot be read is reported and
    // left alone.
    if (s.status() != QSettings::NoError) {
        if (error)
            *error = statusText(s.status());
        return false;
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // A null variant removes its key; any other value is stored as its text.
        if (it.value().isNull())
            s.remove(keyPath(section, it.key()));
        else
            s.setValue(keyPath(section, it.key()), it.value().toString());
    }
    // Nothing reaches the disk before sync(), and the status after it tells whether the write
    // succeeded.
    s.sync();
    if (s.status() != QSettings::NoError) {
        if (error)
            *error = statusText(s.status());
        return false;
    }
    return true;
}

bool KelvanSettings::removeSection(const QString &section, QString *error)
{
    if (m_filePath.isEmpty()) {
        if (error)
            *error = QStringLiteral("no settings file");
        return false;
    }
    QSettings s(m_filePath, QSettings::IniFormat);
    s.setAtomicSyncRequired(true);
    // Removing a top-level group drops the section with all its keys.
    s.remove(section);
    s.sync();
    if (s.status() != QSettings::NoError) {
        if (error)
            *error = statusText(s.status());
        return false;
    }
    return true;
}

void KelvanSettings::warnBadValue(const QString &section, const QString &key, const QString &value,
                                  const QString &fallback) const
{
    // These are static, so all instances and threads share them, with the mutex guarding the set;
    // each distinct entry is reported once per process.
    static QMutex mutex;
    static QSet<QString> warned;
    // The id includes the value, so the same key with a different bad value is reported again.
    const QString id = m_filePath + QLatin1Char('\n') + keyPath(section, key) + QLatin1Char('\n') + value;
    {
        QMutexLocker lock(&mutex);
        if (warned.contains(id))
            return;
        warned.insert(id);
    }
    std::fprintf(stderr, "kelvan: Kelvan.ini [%s] %s=%s is not valid; using %s\n", qPrintable(section),
                 qPrintable(key), value.toUtf8().constData(), qPrintable(fallback));
    std::fflush(stderr);
}
