#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>
#include <utility>

// Reading the 88-character call record that the exchange sends at the end of every call.
// Pure functions: no database, no state. The intake adds the destination and stores rows.
//
// Layout (positions from 1 within the record):
//   1-12  start: YY MM DD hh mm ss, decimal      15-18 extension index, hex
//   19-26 caller, "F"-padded                      27-28 "FF" = no account password
//   29-32 account index, hex, "FFFF" = none       33-56 called number, "F"-padded
//   57-62 duration hh mm ss, two hex digits each  63-66 charge, whole + hundredths, hex
//   71-74 rate, whole + hundredths, hex           75-76 "01" = negative balance
//   77-82 balance, whole (4) + hundredths (2), hex
namespace CallRecordCodec {

inline constexpr int RecordLength = 88;

// Why a record of the right length cannot be used.
enum class FieldError {
    None,
    Length,    // not exactly RecordLength characters
    StartTime, // not six two-digit numbers, or not a real date and time
    Extension, // extension index is not four hex digits
    Account,   // account index is neither "FFFF" nor four hex digits
    Duration,  // duration is not three pairs of hex digits
};

// The fields of one record as they are stored. Money is kept in hundredths so that no
// binary fraction creeps into the stored or shown texts.
struct Fields
{
    FieldError error = FieldError::None;
    QDate startDate;
    QTime startTime;
    int extension = -1;    // 0-based row of the extension table
    QString caller;        // cut at the first "F"; "0" when nothing is left
    QString inpass;        // "*" when the call was charged by account password
    int account = -1;      // 0-based row of the account table, -1 for none
    QString dialled;       // called number cut at the first "F", leading letter kept;
                           // empty when nothing was dialled (the destination lookup key)
    QString recver;        // the same without a leading "A", "B", "C" or "U"; "0" when
                           // nothing was dialled
    int timeLen = 0;       // seconds
    qint64 totalCents = 0; // charge; 0 when a digit is bad
    qint64 rateCents = 0;  // rate; 0 when a digit is bad
    qint64 balanceCents = 0; // signed balance; 0 when a digit is bad

    bool hasAccount() const { return account >= 0; }
    // The 1-based account number as Bill.Acc holds it; empty without an account.
    QString accText() const;
    // Start and end as the databases store them ("yyyy-MM-dd HH:mm:ss").
    QString startText() const;
    QString endText() const;
};

// Reads a record of exactly RecordLength characters. Every call returns a fresh value;
// a record with a FieldError has the fields read before the error and nothing more.
Fields parse(QStringView record);

// Trims blanks, keeps the part before the first "F", trims again; "0" when empty.
QString cutNumber(QStringView text);

// Removes one leading "A", "B", "C" or "U" (the exchange's marks of number kinds).
QString withoutKindLetter(const QString &number);

// The record number of the Bill table: the serial written in decimal and read as
// hexadecimal (serial 12 gives 18, 255 gives 597); 0 when that is not possible.
qint64 billIdFromSerial(int serial);

// Whole part + hundredths / 100, both hexadecimal ("0C", "32" give 1250 hundredths).
std::optional<qint64> moneyCents(QStringView whole, QStringView hundredths);

// hours * 3600 + minutes * 60 + seconds from six hex digits ("01020A" is 3730).
std::optional<int> durationSeconds(QStringView text);

// Signed balance from the sign (positions 75-76) and the six digits of 77-82; a bad digit
// gives 0.
qint64 balanceCents(QStringView sign, QStringView digits);

// The shortest decimal text of an amount in hundredths: 1250 "12.5", -550 "-5.5",
// 10000 "100", 1234 "12.34", 0 "0". No thousands separator, never "-0".
QString amountText(qint64 cents);

// Start date and time from "YYMMDDhhmmss"; nullopt for anything that is not a real
// date and time of the years 2000-2099.
std::optional<std::pair<QDate, QTime>> startOf(QStringView twelveDigits);

} // namespace CallRecordCodec
