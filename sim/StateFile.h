#pragma once

#include <QString>

namespace vivasim {

class SimExchange;

// The exchange's state in a JSON file.
namespace StateFile {
// Loads the file into the exchange. A missing file is not an error (found is false then);
// a file that cannot be read or holds a bad state is: false, with the reason.
bool load(const QString &path, SimExchange &exchange, bool *found, QString *error);
// Writes the state (through a temporary file, so a crash never leaves half a file).
bool save(const QString &path, const SimExchange &exchange, QString *error);
} // namespace StateFile

} // namespace vivasim
