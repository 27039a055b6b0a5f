#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The program's own settings: Kelvan.ini in the program folder, beside ComInit.INI (which
// keeps the link settings in the form the exchange's installers know). One INI section per
// feature ([Exchange], [Rooms], [Backup], [Central], [Web], ...), UTF-8.
//
// Reading never fails: a missing or unreadable file gives every default, and a value that
// cannot be read or lies outside its range gives its default with one line on stderr (once
// per file, key and value, not at every read).
//
// Writing goes through QSettings' atomic save: the whole file is written under a temporary
// name and renamed over the old one, so a save cut short (a crash, a kill, a full disk)
// leaves the old file as it was. The file is made by the first save; there is no template.
//
// Each call opens the file afresh, so that an instance can be copied to other threads and
// two instances on one file see each other's saves.
class KelvanSettings
{
public:
    KelvanSettings() = default;
    explicit KelvanSettings(const QString &filePath) : m_filePath(filePath) {}

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &filePath) { m_filePath = filePath; }

    // True when the file has the section with at least one key (features that are off
    // until configured, such as [Central], ask this).
    bool hasSection(const QString &section) const;
    QStringList keys(const QString &section) const;

    // The text stored under section/key, or fallback when there is none.
    QString text(const QString &section, const QString &key, const QString &fallback = QString()) const;
    // A whole number within [min, max], or fallback.
    int integer(const QString &section, const QString &key, int fallback, int min, int max) const;
    // A decimal number within [min, max], or fallback.
    double number(const QString &section, const QString &key, double fallback, double min, double max) const;
    // 1/0, true/false, yes/no, on/off; fallback otherwise.
    bool flag(const QString &section, const QString &key, bool fallback) const;

    // Sets the given keys of one section (others keep their values; a null QVariant removes
    // its key) and writes the file atomically. False, with the reason, when it could not be
    // written; the file is then as it was.
    bool save(const QString &section, const QVariantMap &values, QString *error = nullptr);
    // Removes a whole section and writes the file.
    bool removeSection(const QString &section, QString *error = nullptr);

private:
    void warnBadValue(const QString &section, const QString &key, const QString &value,
                      const QString &fallback) const;

    QString m_filePath;
};
