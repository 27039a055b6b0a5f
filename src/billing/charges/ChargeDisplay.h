#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// How the call-charge window, its reports and its exports show the fields of Bill.

namespace BillField {
// The fields of the records query, in Bill's column order (columns added later for the
// program's own use, such as CalledRaw, are not among them).
enum Field {
    ID, BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, EndTime,
    TimeLen, TShCls, TotalFee, Total, Feeratio, Balance, Tag, Paid, Inf,
    Count
};
// The column name of a field.
const char *name(int field);
// "ID, BillID, ..." for a SELECT.
QString selectList();
// The same with NULL in place of the fields the records grid never shows or sorts by, so
// that its pages carry only what it needs (and rows keep the BillField positions).
QString gridSelectList();
// The default title of a field (CSV title row).
QString title(int field);
} // namespace BillField

namespace ChargeDisplay {

// "00012"; "~00012" when paid.
QString idText(qint64 id, bool paid);
// "Z" + number; empty for "" and "FFFF".
QString accText(const QString &acc);
// The call class's name for 0-12, empty for 99, the number otherwise.
QString className(int cls);
// "yyyy/MM/dd hh:mm:ss" from the stored "yyyy-MM-dd HH:mm:ss"; the stored text when it
// is not in that form.
QString timeText(const QString &stored);
// "hh:mm:ss".
QString durationText(qint64 seconds);
// "密码记帐" when Inpass is "*".
QString infText(const QString &inpass);
// Money with two decimals.
QString moneyText(double amount);

// The shown text of one field of a records row (values in BillField order).
QString fieldText(const QVariantList &row, int field);

// The records grid: eleven columns, each showing one field.
inline constexpr int RecordColumns = 11;
int recordColumnField(int column);
QString recordColumnTitle(int column);

// The titles of the records query's fields (BillField order) with the lines of DSP.txt
// applied: line k (from 0) titles field k. No file, or a file that cannot be read, keeps
// the default titles. The file is read as UTF-8, or as GB18030 when it is not UTF-8.
QStringList fieldTitles(const QString &dspFile);
// The same for the eleven columns of the records grid.
QStringList recordTitles(const QString &dspFile);

// Text of a file written by this program (UTF-8) or an older one (GB18030).
QString decodeLocalText(const QByteArray &bytes);

} // namespace ChargeDisplay
