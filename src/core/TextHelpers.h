#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Small text and number helpers shared by the whole program.

// Fields 1 and 2 of TAwkParser(separators, text); both empty when there are fewer than two.
std::pair<QString, QString> SplitTwo(const QString &text, const QString &separators);

// "H:M" with hour 0-23 and minute 0-59 (either may have one digit). hour and minute get
// the two parts as numbers, -1 for a part that is not a number.
bool IsTimeText(const QString &text, int *hour = nullptr, int *minute = nullptr);

// The number in decimal with at least `digits` digits, zeros in front ("%.*d").
QString ZeroPad(qint64 number, int digits);

// True, with the value, when the text (blanks around it allowed) is a decimal number;
// "nan", "inf" and numbers too large for a double are not.
bool IsFloatText(const QString &text, double *value = nullptr);

// Position of the first entry equal to text, -1 if none.
int IndexOfText(const QStringList &list, const QString &text);

// True when text is exactly one character and that character is one of `characters`.
bool IsOneOf(const QString &text, const QString &characters);

// The text before its first ".", the whole text when it has none.
QString CutAtDot(const QString &text);

// Appends to list the names (without folder) of the ordinary files matching the pattern,
// a folder followed by a wildcard name such as "group/*.txt". Sorted by name.
void ListFiles(const QString &pattern, QStringList &list);

// True when one of the arguments is "-" or "/" followed by name, letter case ignored.
// Without arguments, the program's own command line is searched.
bool HasSwitch(const QString &name);
bool HasSwitch(const QString &name, const QStringList &arguments);

// Whole numbers as the exchange and the operators write them.
namespace Num {
// Hexadecimal digits only (either case), 1-8 of them; nullopt for anything else.
std::optional<qint64> hex(QStringView text);
// Decimal digits with an optional leading sign, 1-18 digits; nullopt for anything else.
std::optional<qint64> dec(QStringView text);
// "%2.2X" and "%4.4X": upper-case hexadecimal, zero-filled to at least 2 or 4 digits.
QString hex2(qint64 value);
QString hex4(qint64 value);
// "%2.2d": decimal, zero-filled to at least 2 digits.
QString dec2(qint64 value);
} // namespace Num

// The text before the first "F" (the exchange pads numbers with "F").
QString CutAtF(const QString &text);

// The text with every control character (C0, DEL, C1) written as "\xNN", for logging what
// came over the link or from a file: escape sequences in it must not reach a terminal.
QString EscapeControls(QStringView text);
