#pragma once

#include <QString>

// Operators' passwords are never stored as typed. Row 3 of UserRight holds
//   pbkdf2-sha256$<iterations>$<salt hex>$<key hex>
// made from the typed text with a fresh random salt, or is empty when no password is set.
namespace PasswordHash {

// Longest password an operator may type.
inline constexpr int MaxLength = 10;
// Iterations of PBKDF2-SHA256 for new hashes; the stored text names its own count, so
// raising this later keeps the old hashes valid.
inline constexpr int DefaultIterations = 100000;

// A new stored form of plain (random 16-byte salt, 32-byte key).
QString make(const QString &plain, int iterations = DefaultIterations);

// True when stored is a well-formed hash of plain. The keys are compared in constant
// time. An empty or malformed stored text never matches, whatever was typed.
bool verify(const QString &plain, const QString &stored);

// True when stored holds a password (anything but an empty or blank text).
bool isSet(const QString &stored);

} // namespace PasswordHash
