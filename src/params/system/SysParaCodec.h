#pragma once

#include "core/FieldCheck.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>

#include <optional>

class ExtensionDirectory;

// The system parameters as they travel on the link: decoding of the fields of messages
// "12" and "16", the commands of the clock and the maintenance commands. Pure functions.
namespace SysParaCodec {

// Largest capacities the exchange supports.
inline constexpr int MaxExtensions = 120;
inline constexpr int MaxAccounts = 512;
inline constexpr int MaxTrunks = 15;
inline constexpr int MaxConsoles = 4;
inline constexpr int MaxFlexibleLength = 7;
inline constexpr int ExtensionSlots = 120; // physical numbers 0-119

// How many characters a parameter's field has: 6 for the version and the time, 8 for the
// date, 4 for the three capacities, 2 for the others.
int fieldWidth(int parameter);

// The display text of one received parameter field (its first fieldWidth() characters),
// as the grid, the table and the in-memory entry keep it. Parameter 1 (the date,
// yymmdd + "0" + weekday) gives "yyyy-mm-dd-0w", parameter 2 (hhmmss) gives "hh:mm:ss".
// Parameters 33-42 and 45 name an extension by its physical number; the text is that
// extension's flexible number, looked up in `extensions`. A capacity is given as loading
// it again would show it (correctedOnLoad).
// Rejected for a number outside 0-47 and for a field that fails its check: shorter than
// its width, a character outside its set (decimal digits for the date, the time and the
// version's major number, hexadecimal digits elsewhere), a conversion that fails, an
// extension outside 0-119 or without a directory. Ignored for a capacity or a console
// count of 0.
Checked<QString> displayText(int parameter, const QString &field, const ExtensionDirectory *extensions);

// Cuts the payload of a "16" message into (parameter number, field) pairs:
// sub-code 1 parameters 0-9 at fixed positions, 2 parameters 10-20, 3 parameters 21-32,
// 4 parameters 33-47, two characters each. A field that the payload does not hold in
// full is left out; characters beyond the last field are ignored; other sub-codes give
// nothing.
QList<QPair<int, QString>> splitBlock(int subCode, const QString &payload);

// The capacity entries as they are used after loading: entry 3 (extensions) becomes
// "120" unless it is a whole number 1-120 and a multiple of 8, entry 4 (accounts) "512"
// unless 1-512 and a multiple of 16, entry 5 (trunks) "15" unless 1-15 and a multiple
// of 4 or 15 itself. Other rows keep their value.
QString correctedOnLoad(int row, const QString &value);

// The date and time texts of table rows 1 and 2 read back for the clock panel: the date
// from the first 10 characters (year-month-day), the time from the first 8 (hh:mm:ss).
// Invalid when the text cannot be read.
QDate dateOfText(const QString &text);
QTime timeOfText(const QString &text);

// "12*01*" + yymmdd + "0" + weekday (Monday 1 ... Sunday 7) and "12*02*" + hhmmss.
QString dateCommand(const QDate &date);
QString timeCommand(const QTime &time);

// The weekday name of a date: "星期日" ... "星期六"; empty for an invalid date.
QString weekdayName(const QDate &date);

// Read commands.
inline QString readAllCommand() { return QStringLiteral("16*FF*FF"); }
inline QString readDateCommand() { return QStringLiteral("11*01*01"); }
inline QString readTimeCommand() { return QStringLiteral("11*02*02"); }

// The maintenance commands of the page and the questions asked before each.
enum class Maintenance { Reset, ClearStoredRecords, FlexibleInit, GeneralInit, FactoryInit };
struct MaintenanceInfo
{
    QString question;
    QString command;
    bool critical = false; // asked with the error icon instead of the question icon
};
MaintenanceInfo maintenanceInfo(Maintenance kind);

// The text shown for the exchange's answer to a maintenance command (message code 0x38
// or 0x39 with its sub-code); empty when nothing is shown.
QString maintenanceAnswer(int code, int subCode);

} // namespace SysParaCodec
