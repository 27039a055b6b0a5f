#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The exchange's tariff record, 40 characters, the same in both directions:
//
//   1-16  prefix, padded on the right with "F"      27-28 TimeLen
//   17-18 tariff type                               29-32 TimeRation
//   19-20 AddPercent                                33-36 HandFee
//   21-22 FirstTimes                                37-40 AddFee
//   23-26 FirstRation
//
// Every number is upper-case hexadecimal, two digits; money is its whole part (two
// digits) followed by its hundredths (two digits), so 12.50 is "0C32". Money is kept in
// whole cents throughout, so that no rounding of binary fractions ever changes a rate.
namespace TariffCodec {

inline constexpr int RecordLength = 40;
inline constexpr int PrefixWidth = 16;
inline constexpr int TypeCount = 12;

struct Record
{
    QString prefix;       // HeadStr
    int type = 0;         // headType 0-11
    int addPercent = 0;
    int firstTimes = 60;  // seconds
    qint64 firstRation = 0; // cents
    int timeLen = 60;     // seconds
    qint64 timeRation = 0;
    qint64 handFee = 0;
    qint64 addFee = 0;

    bool operator==(const Record &) const = default;
};

// The name of tariff type 0-11 ("国际长途1" ...), empty otherwise; the code of a name, -1
// for a name that is not one of the twelve.
QString typeName(int type);
int typeOfName(const QString &name);
QStringList typeNames();

// The six prefixes every exchange holds from the factory; they cannot be deleted and their
// prefix, name and type cannot be changed.
bool isDefaultPrefix(const QString &prefix);
// Letters the exchange uses to mark kinds of numbers; any other prefix is digits only.
bool isMarkPrefix(const QString &prefix);
// A prefix the record can carry: a mark letter, or 1-16 digits.
bool isValidPrefix(const QString &prefix);

// Money text "12.5" / "12.50" / "12" as cents; nullopt for anything else (a sign, more
// than two decimals, not a number). The inverse writes "0.00".
std::optional<qint64> centsOf(const QString &text);
QString moneyText(qint64 cents);

// The 40-character record; empty when encodeProblem() names a reason.
QString encode(const Record &record);
// Why a record cannot be carried, as the operator is told: a prefix that is empty, too
// long or not a number or mark letter (after trimming), a type outside the twelve (a read
// would not take it back), a value that does not fit its two or four digits. Empty when
// it can be.
QString encodeProblem(const Record &record);

// Reads a record (the message text from its seventh character on). Only the first 40
// characters count; a shorter text is dropped. The prefix is a mark letter or 1-16
// digits, padded with "F" to its 16 characters. Every field must be two hexadecimal
// digits, the type 0-11 and the hundredths of money 0-99. Anything else drops the whole
// record (nullopt): nothing of it is stored.
std::optional<Record> decode(QStringView text);

// Commands (with "*" between the fields).
QString readAllCommand();                     // "70*00*FF"
QString writeCommand(const QString &record);  // "72*00*" + record
QString deleteCommand(const QString &record); // "74*00*" + record

} // namespace TariffCodec
