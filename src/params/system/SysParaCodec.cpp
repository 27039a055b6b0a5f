/*
 * Decodes the system parameter fields of link messages into the texts the grid shows, and builds
 * the clock and maintenance commands. splitBlock cuts a "16" payload into numbered fields, and
 * displayText checks and renders each one. Capacity fields go through correctedOnLoad, so a
 * received value shows as a reload of the table would show it. The remaining functions parse the
 * clock panel's texts, build the date and time commands, name weekdays and supply the maintenance
 * questions and answer texts.
 */
#include "params/system/SysParaCodec.h"

#include "core/FieldCheck.h"
#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/system/SysParaLayout.h"

namespace SysParaCodec {

namespace {

bool startsWithF(const QString &field)
{
    return field.startsWith(QLatin1Char('F'));
}

Checked<QString> hexText(const QString &field)
{
    const auto v = Num::hex(field);
    if (!v)
        return std::nullopt;
    // Hex to decimal text: "1F" gives "31".
    return QString::number(*v);
}

bool allDigits(QStringView text)
{
    return FieldCheck::isDigits(text);
}

QString onOff(const QString &field)
{
    // Only "01" means on. "00", "FF" and anything else read as off.
    return field == QLatin1String("01") ? QStringLiteral("开") : QStringLiteral("关");
}

// A capacity field: hex; 0 is ignored; anything the exchange cannot have becomes the
// largest capacity, and the text is what loading it again gives (the trunks: 4, 8, 12 or
// 15), so that the grid shows after a restart what it showed before.
Checked<QString> capacity(int parameter, const QString &field, int max, int multiple)
{
    const auto v = Num::hex(field);
    if (!v)
        return std::nullopt;
    if (*v <= 0)
        return Checked<QString>::ignored();
    // Out-of-range values and values that are not a multiple become the maximum: extensions 0x2A
    // (42) is not a multiple of 8, so it becomes "120" before correctedOnLoad sees it.
    const QString text = (*v > max || (multiple > 1 && *v % multiple != 0)) ? QString::number(max) : QString::number(*v);
    return correctedOnLoad(SysParaLayout::tableRowOfParameter(parameter), text);
}

} // namespace

// These widths match the positions splitBlock uses for sub-code 1.
int fieldWidth(int parameter)
{
    switch (parameter) {
    case 0:
    case 2:
        return 6;
    case 1:
        return 8;
    case 3:
    case 4:
    case 5:
        return 4;
    default:
        return 2;
    }
}

Checked<QString> displayText(int parameter, const QString &whole, const ExtensionDirectory *extensions)
{
    if (parameter < 0 || parameter > 47)
        return std::nullopt;
    // The field is exactly as wide as the block carries it (what follows is not part of
    // it) and of its characters: decimal digits for the version's major number, the date
    // and the time, hexadecimal digits everywhere else.
    const int width = fieldWidth(parameter);
    const QString field = whole.left(width);
    // A longer input is cut to the width, but a shorter one is rejected.
    if (field.size() != width)
        return std::nullopt;
    if (parameter == 1 || parameter == 2) {
        if (!allDigits(field))
            return std::nullopt;
    } else if (parameter == 0) {
        // The version needs two decimal digits followed by four hex digits.
        if (!allDigits(QStringView(field).left(2)) || !FieldCheck::isHexDigits(QStringView(field).mid(2)))
            return std::nullopt;
    } else if (!FieldCheck::isHexDigits(field)) {
        return std::nullopt;
    }

    switch (parameter) {
    case 0: { // version: "V" + major without leading zeros + "." + the rest
        const auto major = Num::dec(QStringView(field).left(2));
        if (field.size() < 2 || !major || *major < 0)
            return std::nullopt;
        // "051A2B" gives major 5 and "V5.1A2B".
        return QStringLiteral("V") + QString::number(*major) + QLatin1Char('.') + field.mid(2, 4);
    }
    case 1: { // date yymmdd + "0" + weekday digit
        if (field.size() < 6 || !allDigits(QStringView(field).left(6)))
            return std::nullopt;
        // The two-digit year is prefixed with "20". An impossible calendar date such as month 13
        // is rejected; the last two characters (the "0" and the weekday) are appended unchecked.
        const QString text = QStringLiteral("20") + field.mid(0, 2) + QLatin1Char('-') + field.mid(2, 2)
                             + QLatin1Char('-') + field.mid(4, 2);
        if (!QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid())
            return std::nullopt;
        return text + QLatin1Char('-') + field.mid(6, 2);
    }
    case 2: { // time hhmmss
        if (field.size() < 6 || !allDigits(QStringView(field).left(6)))
            return std::nullopt;
        const QString text = field.mid(0, 2) + QLatin1Char(':') + field.mid(2, 2) + QLatin1Char(':') + field.mid(4, 2);
        // A time such as "235960" forms "23:59:60", which QTime rejects.
        if (!QTime::fromString(text, QStringLiteral("hh:mm:ss")).isValid())
            return std::nullopt;
        return text;
    }
    case 3:
        return capacity(parameter, field, MaxExtensions, 8);
    case 4:
        return capacity(parameter, field, MaxAccounts, 16);
    case 5:
        return capacity(parameter, field, MaxTrunks, 1);
    case 6: {
        const auto v = Num::hex(field);
        if (!v)
            return std::nullopt;
        // A count of 0 is ignored rather than shown.
        if (*v <= 0)
            return Checked<QString>::ignored();
        return QString::number(*v);
    }
    case 7: { // flexible-number length: a length the exchange cannot have means the factory length 4
        const auto v = Num::hex(field);
        if (!v)
            return std::nullopt;
        // 0 or any length above MaxFlexibleLength reads as "4": "05" gives "5", "09" gives "4".
        if (*v <= 0 || *v > MaxFlexibleLength)
            return QStringLiteral("4");
        return QString::number(*v);
    }
    case 8:
    case 31: // reserved
        // Reserved fields always decode to an empty text and are never rejected.
        return QStringLiteral("");
    case 9:
    case 11:
    case 12: { // digits filled with "F"
        // A field starting with "F" is unset and shows as a single blank. Otherwise the digits
        // before the "F" filling are taken.
        if (startsWithF(field))
            return QStringLiteral(" ");
        const auto digits = FieldCheck::paddedDigits(field);
        if (!digits)
            return std::nullopt;
        return *digits;
    }
    case 10:
        if (field == QLatin1String("01"))
            return QStringLiteral("日服");
        if (field == QLatin1String("02"))
            return QStringLiteral("夜服");
        // Any value other than "01" and "02" shows as "智能".
        return QStringLiteral("智能");
    case 13: case 14: case 15: case 16: case 17: case 20:
        // Unset fields here decode to an empty text, not a blank.
        if (startsWithF(field))
            return QStringLiteral("");
        return hexText(field);
    case 18:
        return field == QLatin1String("01") ? QStringLiteral("系统计费") : QStringLiteral("系统不计费");
    case 19: case 43: case 44: case 47:
        return onOff(field);
    case 46: // trunk number
        if (startsWithF(field))
            return QStringLiteral(" ");
        return hexText(field);
    default:
        break;
    }

    if ((parameter >= 33 && parameter <= 42) || parameter == 45) { // an extension
        if (startsWithF(field))
            return QStringLiteral(" ");
        const auto physical = Num::hex(field);
        // The physical number must lie in 0..ExtensionSlots-1 and needs a directory. "1F" looks up
        // physical 31, and the flexible number is cut to 10 characters.
        if (!physical || *physical < 0 || *physical >= ExtensionSlots || !extensions)
            return std::nullopt;
        return extensions->flexibleNumber(int(*physical)).left(10);
    }
    // 21-30 and 32: plain numbers
    return hexText(field);
}

QList<QPair<int, QString>> splitBlock(int subCode, const QString &payload)
{
    QList<QPair<int, QString>> fields;
    const auto take = [&](int parameter, int position, int width) {
        // A field is taken only when the payload holds all of it. In sub-code 1 the position still
        // advances, so every later field is dropped too.
        if (payload.size() >= position + width)
            fields.append({parameter, payload.mid(position, width)});
    };
    switch (subCode) {
    case 1: {
        static const int widths[10] = {6, 8, 6, 4, 4, 4, 2, 2, 2, 2};
        int position = 0;
        for (int parameter = 0; parameter < 10; ++parameter) {
            take(parameter, position, widths[parameter]);
            position += widths[parameter];
        }
        break;
    }
    case 2:
        // Sub-code 2 reads 11 two-character fields (parameters 10-20), so it needs 22 characters
        // for all of them.
        for (int k = 0; k < 11; ++k)
            take(10 + k, 2 * k, 2);
        break;
    case 3:
        for (int k = 0; k < 12; ++k)
            take(21 + k, 2 * k, 2);
        break;
    case 4:
        for (int k = 0; k < 15; ++k)
            take(33 + k, 2 * k, 2);
        break;
    default:
        break;
    }
    return fields;
}

QString correctedOnLoad(int row, const QString &value)
{
    // The value is trimmed and parsed as decimal; text that is not a number falls to the maximum.
    // An accepted value is returned untrimmed.
    const auto v = Num::dec(value.trimmed());
    switch (row) {
    case 3:
        // "64" stays, while "100" (100 % 8 = 4) becomes "120".
        if (!v || *v < 1 || *v > MaxExtensions || *v % 8 != 0)
            return QString::number(MaxExtensions);
        break;
    case 4:
        if (!v || *v < 1 || *v > MaxAccounts || *v % 16 != 0)
            return QString::number(MaxAccounts);
        break;
    case 5:
        // Trunks accept multiples of 4 or exactly 15: "12" stays, "10" becomes "15".
        if (!v || *v < 1 || *v > MaxTrunks || (*v % 4 != 0 && *v != MaxTrunks))
            return QString::number(MaxTrunks);
        break;
    default:
        break;
    }
    return value;
}

QDate dateOfText(const QString &text)
{
    const QString head = text.left(10).trimmed();
    // The zero-padded form is tried first, then unpadded with dashes, then with slashes.
    QDate d = QDate::fromString(head, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(head, QStringLiteral("yyyy-M-d"));
    if (!d.isValid())
        d = QDate::fromString(head, QStringLiteral("yyyy/M/d"));
    return d;
}

QTime timeOfText(const QString &text)
{
    const QString head = text.left(8).trimmed();
    QTime t = QTime::fromString(head, QStringLiteral("hh:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(head, QStringLiteral("h:m:s"));
    return t;
}

QString dateCommand(const QDate &date)
{
    // Qt numbers weekdays Monday 1 to Sunday 7, the digit sent after the literal "0".
    return QStringLiteral("12*01*") + date.toString(QStringLiteral("yyMMdd")) + QLatin1Char('0')
           + QString::number(date.dayOfWeek());
}

QString timeCommand(const QTime &time)
{
    return QStringLiteral("12*02*") + time.toString(QStringLiteral("hhmmss"));
}

QString weekdayName(const QDate &date)
{
    // Ordered from Monday, so dayOfWeek() - 1 indexes it.
    static const char16_t *const names[7] = {u"星期一", u"星期二", u"星期三", u"星期四",
                                             u"星期五", u"星期六", u"星期日"};
    if (!date.isValid())
        return QString();
    return QString::fromUtf16(names[date.dayOfWeek() - 1]);
}

MaintenanceInfo maintenanceInfo(Maintenance kind)
{
    switch (kind) {
    case Maintenance::Reset:
        return {QStringLiteral("该操作将中断当前所有通话，将主机状态复位，确认还要继续吗？"), QStringLiteral("38*01"), false};
    case Maintenance::ClearStoredRecords:
        return {QStringLiteral("该操作将清空交换机存储的话单并不可恢复，确认还要继续吗？"), QStringLiteral("38*02"), false};
    case Maintenance::FlexibleInit:
        return {QStringLiteral("该操作将把交换机弹编初始化成出厂状态，确认还要继续吗？"), QStringLiteral("38*03"), false};
    case Maintenance::GeneralInit:
        return {QStringLiteral("该操作将对主机进行一般初始化操作，确认还要继续吗？"), QStringLiteral("38*04"), false};
    case Maintenance::FactoryInit:
        return {QStringLiteral("警告：该操作将把交换机恢复成出厂状态，确认还要继续吗？"), QStringLiteral("39*01"), true};
    }
    return {};
}

QString maintenanceAnswer(int code, int subCode)
{
    const QString initialised = QStringLiteral("系统初始化成功，请重新启动本系统并全部校验所有参数？");
    const QString reset = QStringLiteral("系统复位成功，请重新启动本系统并全部校验所有参数？");
    if (code == 0x38) {
        // Code 0x38 sub-codes 0 and 4 show the initialisation text and 1-3 the reset text. 0x39
        // shows text only for sub-code 1; every other pair shows nothing.
        if (subCode == 0 || subCode == 4)
            return initialised;
        if (subCode >= 1 && subCode <= 3)
            return reset;
    } else if (code == 0x39 && subCode == 1) {
        return initialised;
    }
    return QString();
}

} // namespace SysParaCodec
