/*
 * Hashes passwords with PBKDF2-SHA256 and a random 16-byte salt, and stores them as
 * "scheme$iterations$salt hex$key hex". verify parses that text, rejects any part that is
 * malformed or out of bounds, derives the key again with the stored salt and count, and compares
 * the two keys in constant time. isSet only checks that the stored text is not blank.
 */
#include "operators/PasswordHash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace PasswordHash {

namespace {

constexpr char Scheme[] = "pbkdf2-sha256";
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;
// Bounds on the count read back from the table, so that a damaged row cannot make a
// login take hours.
constexpr int MinIterations = 1;
constexpr int MaxIterations = 10000000;

QByteArray derive(const QString &plain, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt, iterations,
                                              KeyBytes);
}

// Compares without stopping at the first difference, so the time taken does not tell
// how much of a guess was right.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

bool isHex(const QString &text)
{
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    for (QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

} // namespace

QString make(const QString &plain, int iterations)
{
    // Out-of-range counts are clamped, so a count of 0 becomes 1.
    iterations = qBound(MinIterations, iterations, MaxIterations);
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // Four 32-bit words from the system generator fill exactly the 16 salt bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltBytes / 4);
    const QByteArray key = derive(plain, salt, iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(Scheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

bool verify(const QString &plain, const QString &stored)
{
    // Hex digits never contain "$", so a well-formed text always splits into exactly four parts.
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(Scheme))
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < MinIterations || iterations > MaxIterations)
        return false;
    // fromHex skips characters that are not hex digits, so without this check a damaged text could
    // still decode to a shorter salt or key.
    if (!isHex(parts.at(2)) || !isHex(parts.at(3)))
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    // The key must decode to 32 bytes, that is 64 hex digits; anything else is rejected before the
    // costly derivation runs.
    if (expected.size() != KeyBytes)
        return false;
    return sameBytes(derive(plain, salt, iterations), expected);
}

bool isSet(const QString &stored)
{
    return !stored.trimmed().isEmpty();
}

} // namespace PasswordHash
