/*
 * Presets are stored one text file each under a folder. Every name that becomes a path first
 * passes isValidName, so it carries no separator and no "..". Loading decodes the bytes as local
 * text, drops a leading BOM and splits the text into lines. Saving writes UTF-8 with CRLF through
 * QSaveFile and refuses a name that is held by a symlink or by a non-regular file.
 */
#include "billing/charges/ChargePresets.h"

#include "billing/charges/ChargeDisplay.h"
#include "core/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QString Extension = QStringLiteral(".txt");
// Longest name: the file name must stay well under the usual 255-byte limit.
constexpr int MaxNameLength = 60;
} // namespace

ChargePresets::ChargePresets(const QString &groupDir)
    : m_dir(groupDir)
{
}

bool ChargePresets::isValidName(const QString &name)
{
    // Names are rejected when they are empty after trimming, longer than 60 UTF-16 units, or
    // contain ".." anywhere.
    if (name.trimmed().isEmpty() || name.size() > MaxNameLength || name.contains(QStringLiteral("..")))
        return false;
    for (QChar c : name) {
        // Characters below 0x20, DEL and any other control character are refused.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
        // Both path separators and the other characters Windows forbids in file names are refused.
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

QString ChargePresets::path(const QString &name) const
{
    // No check is made here; each public caller validates the name first.
    return m_dir + QLatin1Char('/') + name + Extension;
}

QStringList ChargePresets::names() const
{
    // Hidden files too: a preset whose name begins with a dot is still a preset.
    const QStringList files = QDir(m_dir).entryList(QStringList{QStringLiteral("*") + Extension},
                                                    QDir::Files | QDir::Hidden, QDir::Name);
    QStringList out;
    for (const QString &f : files) {
        // The suffix is checked again before it is cut off.
        if (f.endsWith(Extension))
            out.append(f.left(f.size() - Extension.size()));
    }
    return out;
}

bool ChargePresets::exists(const QString &name) const
{
    return isValidName(name) && QFile::exists(path(name));
}

QStringList ChargePresets::load(const QString &name, QString *error) const
{
    if (!isValidName(name)) {
        if (error)
            *error = PresetTexts::badName();
        return {};
    }
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return {};
    }
    QString text = ChargeDisplay::decodeLocalText(f.readAll());
    // A leading byte-order mark is removed so it does not become part of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Only CRLF pairs are turned into LF; a lone CR stays inside its line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The newline after the last line leaves one empty element, which is dropped. Example:
    // "a\r\nb\r\n" gives ["a", "b"].
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool ChargePresets::save(const QString &name, const QStringList &lines, QString *error) const
{
    if (!isValidName(name)) {
        if (error)
            *error = PresetTexts::badName();
        return false;
    }
    if (!QDir().mkpath(m_dir)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(m_dir);
        return false;
    }
    // The preset's own file, or none yet: a symlink or a pipe put in group/ under a preset's
    // name would have the save write over whatever it leads to.
    const QFileInfo existing(path(name));
    if (existing.isSymLink() || (existing.exists() && !existing.isFile())) {
        if (error)
            *error = PresetTexts::notAFile() + QDir::toNativeSeparators(path(name));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the preset only on commit, so a failed
    // write leaves the old file intact.
    QSaveFile f(path(name));
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QByteArray bytes;
    // Every line ends with CRLF, including the last one, which load drops again.
    for (const QString &l : lines)
        bytes += l.toUtf8() + "\r\n";
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool ChargePresets::remove(const QString &name) const
{
    // An invalid name never reaches QFile::remove.
    return isValidName(name) && QFile::remove(path(name));
}
