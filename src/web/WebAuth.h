#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// Who may use the web view, read on a connection to Switch.db given (the web view's own,
// on its worker threads; the settings page's on the window's thread).
//
// Web logins go by the operator's name and his stored password only: a slot without a
// password cannot log in (the desk's first-login step, which sets one, never runs over the
// network), the desk's automatic default login never applies, and a name that two slots
// hold is refused until one is renamed.
namespace WebAuth {

enum class LoginOutcome {
    Ok,
    UnknownName,   // no slot in use has the name
    AmbiguousName, // two or more slots have it
    NoPassword,    // the slot has no stored password
    WrongPassword,
};

struct LoginCheck
{
    LoginOutcome outcome = LoginOutcome::UnknownName;
    int slot = -1;     // set for every outcome but UnknownName and AmbiguousName
    QString name;      // the slot's name as the program shows it
};

LoginCheck checkLogin(const QSqlDatabase &switchDb, const QString &name, const QString &password);

// The message a browser is shown for an outcome other than Ok.
QString loginMessage(LoginOutcome outcome);

// Whether the slot may still use the web view (in use; slots 0-2 always are) and, for
// right > 0, holds that right (the desk's rule, for this slot).
bool mayUse(const QSqlDatabase &switchDb, int slot, int right);

// One entry of the operation log for the web view (kind 94), under the operator's name,
// with the browser's address in the description. False on a database error.
bool log(const QSqlDatabase &switchDb, const QString &operatorName, int slot, bool success,
         const QString &description);

} // namespace WebAuth

// API keys for machines (a property system polling the feed): each belongs to an operator
// slot and acts with his rights. A key is shown once when made; Switch.db keeps only its
// SHA-256 (a key is 32 random bytes, so a fast hash suffices) in the table WebKey.
namespace WebKeys {

inline constexpr char Table[] = "WebKey";

struct KeyInfo
{
    qint64 id = 0;
    int slot = -1;
    QString made;   // "yyyy-MM-dd HH:mm:ss"
    QString prefix; // the first characters of the key, to tell keys apart
};

// Creates the table when it is missing. False, with the reason, on a database error.
bool ensureTable(const QSqlDatabase &switchDb, QString *error = nullptr);

// A new key for the slot; returns the key (to be shown once) or an empty text on a
// database error.
QString make(const QSqlDatabase &switchDb, int slot, QString *error = nullptr);
// The slot a key belongs to, -1 when it is no key of ours.
int slotOf(const QSqlDatabase &switchDb, const QString &key);
QList<KeyInfo> list(const QSqlDatabase &switchDb);
bool remove(const QSqlDatabase &switchDb, qint64 id, QString *error = nullptr);

// Whether text has the form of a key ("kvk_" + 43 characters of base64url).
bool wellFormed(const QString &key);

} // namespace WebKeys
