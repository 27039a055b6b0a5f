#pragma once

#include "core/FieldCheck.h"
#include "params/ParamStore.h"
#include "params/accounts/AccRecord.h"
#include "params/extensions/ExtCodec.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

// The account settings as they are stored, as they travel on the link and as commands
// compose them. Pure functions: the load rules of AcCount rows, the decoding of messages
// "32" and of the items of "31", and the "30"/"32" commands.
namespace AccCodec {

// ---- loading -------------------------------------------------------------------------

// A record from the values of one AcCount row, by field (a null value cannot be read):
// LevelA/B outside 0-8 become 6, Keep outside 0-256 becomes 60, TRT outside 0-11 becomes 0,
// ForeMode outside 0-255 becomes 255 (no deposit); CsRoam is read whole as hexadecimal and
// becomes FFFF (everywhere) unless it is FF00-FF0F or an extension index below
// extensionCount; amounts are rounded to hundredths (0 when not a number).
AccRecord loadedRecord(const std::array<QVariant, Acc::FieldCount> &values, int extensionCount);

// ---- decoding ------------------------------------------------------------------------

// Where a value comes from: an item of "31" (the exchange's answer to a read) or a "32"
// message (its answer to a write).
enum class Source { Report, Answer };

// The account index of a "32" payload or "31" item: characters 1-4 as hexadecimal.
std::optional<int> indexOf(const QString &text);

struct Decoded
{
    AccRecord record;                         // the account as it is once stored
    QList<ParamStore::ColumnValue> stored;    // the AcCount columns to write, all or none
    QList<Acc::Field> fields;                 // the fields that received a value
    enum class Deposit { None, Set, Add } deposit = Deposit::None; // a deposit to log
    ExtCodec::DepositAmount amount;           // Set and Add
};

// Decodes the value of one account field (text: "%4.4X" index + value) against the
// account's record. extensionCount bounds the extension index of a roaming range.
// accumulate says whether a set deposit answered by "32" also corrects the cumulative
// deposit and is logged (not while an extension batch runs). A set deposit reported by
// "31" is a read, not a payment: it sets the balance only.
// Every value is checked before anything is taken: exactly its width of hexadecimal digits
// (the password: up to four decimal digits padded with "F"), and the classes of service (0-8), the designated trunk group
// (0-11) and the hold time (0-256) within what a loaded row keeps.
// Rejected for a sub-code that is no account field and for a value that fails its check
// (a deposit with a sign other than "00"/"01" or more than 99 hundredths included);
// Ignored for a deposit to an account without deposit mode and for an addition reported
// by a read. The record is left alone then.
Checked<Decoded> decode(int subCode, const QString &text, const AccRecord &record, Source source, int extensionCount,
                        bool accumulate);

// "Z" + the index as "%3.3d" (the log's account code).
QString accountCode(int index);
// "设置帐号押金=>Z003为￥12.05" / "增加帐号押金=>Z003为￥5".
QString depositLogText(Decoded::Deposit kind, int index, const QString &amountText);
// "把帐号Z003的累计押金=>￥100设置为￥150".
QString cumulativeLogText(int index, qint64 oldCents, qint64 newCents);

// ---- commands ------------------------------------------------------------------------

QString readAllCommand(); // "CC30*FF*FF"
// A batch read: "30" + sub-code ("%2.2d") + first + last ("%4.4X" each), without "*".
QString readRangeCommand(int subCode, int first, int last);
// "32*SS*IIII*value".
QString writeCommand(int subCode, int index, const QString &value);
// A deposit value: sign ("00" for 0 and above, "01" below), whole units "%4.4X" and
// hundredths "%2.2X" of the amount's magnitude, separated by "*".
QString depositValue(qint64 cents);
QString setDepositCommand(int index, qint64 cents); // "32*10*IIII*SS*WWWW*HH"
QString addDepositCommand(int index, qint64 cents); // "32*11*IIII*SS*WWWW*HH"

} // namespace AccCodec
