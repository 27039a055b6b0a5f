/*
 * Checks web logins against the operator table and stored password hashes, decides per request
 * whether a slot may still act, writes web entries to the operation log, and manages API keys in
 * the WebKey table. A key is 32 bytes from the system generator, written as "kvk_" plus base64url.
 * The table stores only the hex SHA-256 of the key and a ten-character prefix, and slotOf finds a
 * key by hashing the text it is given. Every function works on the connection it is passed.
 */
#include "web/WebAuth.h"

#include "core/TimeHelpers.h"
#include "operators/OperationLog.h"
#include "operators/OperatorTable.h"
#include "operators/Operators.h"
#include "operators/PasswordHash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Written as the kind of every log entry made by log().
constexpr int WebRight = 94;

// Hex of the SHA-256 of the UTF-8 text, 64 characters. make and slotOf both use it, so a stored
// hash matches the same key text presented later.
QByteArray keyHash(const QString &key)
{
    return QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
}

} // namespace

namespace WebAuth {

LoginCheck checkLogin(const QSqlDatabase &switchDb, const QString &name, const QString &password)
{
    LoginCheck check;
    // Every slot holding the name. The count decides the outcome: none is unknown, more than one
    // is ambiguous.
    const QList<int> owners = OperatorTable::slotsNamed(switchDb, name);
    if (owners.isEmpty()) {
        // The same work as a real check, so that the answer's time does not tell which
        // names exist.
        static const QString dummy = PasswordHash::make(QStringLiteral("-"));
        PasswordHash::verify(password, dummy);
        check.outcome = LoginOutcome::UnknownName;
        return check;
    }
    // Refused before any password is checked, so slot stays -1.
    if (owners.size() > 1) {
        check.outcome = LoginOutcome::AmbiguousName;
        return check;
    }
    check.slot = owners.first();
    // slot is set from here on, so NoPassword and WrongPassword carry it. The fixed name, when the
    // slot has one, replaces the typed name.
    check.name = OperatorTable::fixedName(check.slot).isEmpty() ? name.trimmed() : OperatorTable::fixedName(check.slot);
    const QString stored = OperatorTable::valueIn(switchDb, OperatorTable::RowPassword, check.slot);
    if (!PasswordHash::isSet(stored)) {
        check.outcome = LoginOutcome::NoPassword;
        return check;
    }
    // The desk's dialog takes at most ten characters; the stored hash is of the trimmed text.
    const QString typed = password.trimmed();
    // A trimmed text longer than MaxLength fails without running verify. For example, "  abc "
    // becomes "abc" before it is compared.
    check.outcome = typed.size() <= PasswordHash::MaxLength && PasswordHash::verify(typed, stored)
                        ? LoginOutcome::Ok
                        : LoginOutcome::WrongPassword;
    return check;
}

// Ok gives an empty text. UnknownName and WrongPassword share one message, so the browser cannot
// tell a missing name from a wrong password.
QString loginMessage(LoginOutcome outcome)
{
    switch (outcome) {
    case LoginOutcome::Ok:
        return QString();
    case LoginOutcome::AmbiguousName:
        return QStringLiteral("有两个操作者使用这个名称，无法确定是谁。请在程序的“权限设置”中将其中一个改名后再登录。");
    case LoginOutcome::NoPassword:
        return QStringLiteral("该操作者尚未设置密码，不能从网页登录。请先在程序中设置密码。");
    case LoginOutcome::UnknownName:
    case LoginOutcome::WrongPassword:
        break;
    }
    return QStringLiteral("操作者名称或密码错误");
}

// The slot must exist. Slot 0 skips the in-use test, and every other slot needs RowInUse to be
// exactly "1". A right of 0 or below skips the right test.
bool mayUse(const QSqlDatabase &switchDb, int slot, int right)
{
    if (!OperatorTable::isSlot(slot))
        return false;
    if (slot != 0 && OperatorTable::valueIn(switchDb, OperatorTable::RowInUse, slot) != QLatin1String("1"))
        return false;
    return right <= 0 || SlotHasRight(switchDb, slot, right);
}

bool log(const QSqlDatabase &switchDb, const QString &operatorName, int slot, bool success,
         const QString &description)
{
    // success becomes 1 or 0. A slot outside the table is logged as LogKinds::NoIndex rather than
    // as its number.
    return WriteLogFor(switchDb, operatorName, QDateTime::currentDateTime(), WebRight, 0, success ? 1 : 0, 0,
                       QString(), QString(), description, OperatorTable::isSlot(slot) ? slot : LogKinds::NoIndex);
}

} // namespace WebAuth

namespace WebKeys {

// IF NOT EXISTS makes repeated calls harmless. The UNIQUE constraint on Hash means one hash can
// map to only one slot.
bool ensureTable(const QSqlDatabase &switchDb, QString *error)
{
    QSqlQuery q(switchDb);
    const bool ok = q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS WebKey ("
                                          "Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                          "Slot INTEGER NOT NULL, "
                                          "Hash TEXT NOT NULL UNIQUE, "
                                          "Prefix TEXT NOT NULL DEFAULT '', "
                                          "Made TEXT NOT NULL)"));
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

// 32 bytes in base64url without padding take 43 characters, so 4 + 43 = 47. Only the base64url
// alphabet is accepted after the "kvk_" prefix.
bool wellFormed(const QString &key)
{
    if (key.size() != 47 || !key.startsWith(QLatin1String("kvk_")))
        return false;
    for (qsizetype i = 4; i < key.size(); ++i) {
        const QChar c = key.at(i);
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                        || c == QLatin1Char('_');
        if (!ok)
            return false;
    }
    return true;
}

QString make(const QSqlDatabase &switchDb, int slot, QString *error)
{
    if (!OperatorTable::isSlot(slot)) {
        if (error)
            *error = QStringLiteral("no such operator");
        return QString();
    }
    // 32 bytes filled as eight 32-bit words from the system generator.
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    const QString key = QStringLiteral("kvk_")
                        + QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    QSqlQuery q(switchDb);
    q.prepare(QStringLiteral("INSERT INTO WebKey (Slot, Hash, Prefix, Made) VALUES (?, ?, ?, ?)"));
    q.addBindValue(slot);
    q.addBindValue(QString::fromLatin1(keyHash(key)));
    // The first ten characters are "kvk_" plus the first six characters of the encoded bytes.
    q.addBindValue(key.left(10));
    q.addBindValue(DbTime::text(QDateTime::currentDateTime()));
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return QString();
    }
    // The plain key leaves this function only as the return value. The table holds its hash.
    return key;
}

int slotOf(const QSqlDatabase &switchDb, const QString &key)
{
    // Text of the wrong shape is refused without a query.
    if (!wellFormed(key))
        return -1;
    QSqlQuery q(switchDb);
    q.prepare(QStringLiteral("SELECT Slot FROM WebKey WHERE Hash = ?"));
    q.addBindValue(QString::fromLatin1(keyHash(key)));
    // No match, or a failed query, gives -1. The UNIQUE hash allows at most one row.
    if (!q.exec() || !q.next())
        return -1;
    const int slot = q.value(0).toInt();
    // A stored slot that is no longer valid is treated as no key.
    return OperatorTable::isSlot(slot) ? slot : -1;
}

QList<KeyInfo> list(const QSqlDatabase &switchDb)
{
    QList<KeyInfo> keys;
    QSqlQuery q(switchDb);
    // A failed query returns the same empty list as a table with no keys.
    if (!q.exec(QStringLiteral("SELECT Id, Slot, Made, Prefix FROM WebKey ORDER BY Id")))
        return keys;
    while (q.next())
        keys.append(KeyInfo{q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString()});
    return keys;
}

bool remove(const QSqlDatabase &switchDb, qint64 id, QString *error)
{
    QSqlQuery q(switchDb);
    q.prepare(QStringLiteral("DELETE FROM WebKey WHERE Id = ?"));
    q.addBindValue(id);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // True only when exactly one row went. An unknown id returns false and leaves error untouched.
    return q.numRowsAffected() == 1;
}

} // namespace WebKeys
