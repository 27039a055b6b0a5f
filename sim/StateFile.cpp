/*
 * Reads and writes the exchange's state as an indented JSON object. The parsed object goes to
 * SimExchange::loadState, and the file is written from saveState. Each failure returns false with
 * a message naming the path.
 */
#include "StateFile.h"

#include "SimExchange.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace vivasim {

namespace {
constexpr qint64 MaxStateBytes = 64 * 1024 * 1024;
}

bool StateFile::load(const QString &path, SimExchange &exchange, bool *found, QString *error)
{
    // found is cleared first, so a missing file, which counts as success, reports false.
    if (found)
        *found = false;
    QFile file(path);
    if (!file.exists())
        return true;
    if (found)
        *found = true;
    // From here on error is written without a check, so callers must pass a non-null pointer.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // The size is checked before readAll, so an oversized file is refused without being read.
    if (file.size() > MaxStateBytes) {
        *error = QStringLiteral("%1 is too large for a state file").arg(path);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        return false;
    }
    QString why;
    if (!exchange.loadState(doc.object(), &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool StateFile::save(const QString &path, const SimExchange &exchange, QString *error)
{
    // QSaveFile writes to a temporary file and commit replaces the target, so on a failure the
    // previous file stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    file.write(QJsonDocument(exchange.saveState()).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace vivasim
