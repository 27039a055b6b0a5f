/*
 * Turns the stored values of the records query into the text that the window, reports and exports
 * show, and names and titles its fields. The Fields table, indexed by BillField, gives each field
 * its column name for the SELECT lists and its default title. GridFields maps the eleven grid
 * columns onto those fields. fieldText hands one field of a row to the small formatters below, and
 * a few fields read another field of the same row, which is why gridSelectList keeps Paid and
 * Inpass. fieldTitles and recordTitles lay the lines of a title file, decoded by decodeLocalText,
 * over the default titles.
 */
#include "billing/charges/ChargeDisplay.h"

#include "core/TextHelpers.h"
#include "core/TimeHelpers.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

namespace {

struct FieldInfo
{
    const char *name;
    const char *title;
};

// Indexed by BillField value, so the entries must stay in the enum's order; selectList relies on
// that order to build a SELECT whose columns land at the BillField positions.
constexpr FieldInfo Fields[BillField::Count] = {
    {"ID", "流水号"},        {"BillID", "话单序号"}, {"CsIndex", "分机序号"}, {"Caller", "主叫"},
    {"Acc", "帐号"},         {"Recver", "被叫"},     {"Dest", "被叫地"},      {"Inpass", "密码"},
    {"StartTime", "通话时间"}, {"EndTime", "结束时间"}, {"TimeLen", "时长"},   {"TShCls", "类型"},
    {"TotalFee", "总费用"},  {"Total", "话费"},      {"Feeratio", "费率"},    {"Balance", "余额"},
    {"Tag", "服务费"},       {"Paid", "结算"},       {"Inf", "备注"},
};

// The records grid: which field each of its eleven columns shows.
constexpr int GridFields[ChargeDisplay::RecordColumns] = {
    BillField::ID,        BillField::Caller,  BillField::Acc,      BillField::Recver,
    BillField::Dest,      BillField::TShCls,  BillField::StartTime, BillField::TimeLen,
    BillField::Feeratio,  BillField::Total,   BillField::Inf,
};

} // namespace

namespace BillField {

const char *name(int field)
{
    // An index outside 0..Count-1 gives "" rather than reading past the table.
    return field >= 0 && field < Count ? Fields[field].name : "";
}

QString selectList()
{
    QStringList names;
    for (const FieldInfo &f : Fields)
        names.append(QLatin1String(f.name));
    return names.join(QStringLiteral(", "));
}

QString gridSelectList()
{
    QStringList names;
    for (int f = 0; f < Count; ++f) {
        // ID's shown text needs Paid and Inf's needs Inpass, so both are selected even though no
        // grid column shows them.
        bool used = f == Paid || f == Inpass;
        for (int c = 0; c < ChargeDisplay::RecordColumns; ++c)
            used = used || ChargeDisplay::recordColumnField(c) == f;
        // A NULL placeholder keeps the column count and positions equal to the full select list,
        // so row.value(field) still finds every field at its BillField index.
        names.append(used ? QLatin1String(Fields[f].name) : QStringLiteral("NULL"));
    }
    return names.join(QStringLiteral(", "));
}

QString title(int field)
{
    return field >= 0 && field < Count ? QString::fromUtf8(Fields[field].title) : QString();
}

} // namespace BillField

namespace ChargeDisplay {

QString idText(qint64 id, bool paid)
{
    const QString digits = ZeroPad(id, 5);
    return paid ? QLatin1Char('~') + digits : digits;
}

QString accText(const QString &acc)
{
    if (acc.isEmpty() || acc == QLatin1String("FFFF"))
        return QString();
    return QLatin1Char('Z') + acc;
}

QString className(int cls)
{
    static const char *const names[] = {
        "国际长途", "国内长途", "异地手机", "本地移动", "本地网", "市话", "特服",
        "呼入",     "港澳台",   "内线",     "IP国际",   "IP国内", "IP其它",
    };
    // 13 names, for codes 0 to 12.
    if (cls >= 0 && cls < int(std::size(names)))
        return QString::fromUtf8(names[cls]);
    if (cls == 99)
        return QString();
    return QString::number(cls);
}

QString timeText(const QString &stored)
{
    const QDateTime t = DbTime::parse(stored);
    if (!t.isValid())
        return stored;
    return t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

QString durationText(qint64 seconds)
{
    return SecondsText(seconds);
}

QString infText(const QString &inpass)
{
    return inpass == QLatin1String("*") ? QStringLiteral("密码记帐") : QString();
}

QString moneyText(double amount)
{
    return QString::number(amount, 'f', 2);
}

QString fieldText(const QVariantList &row, int field)
{
    // QList::value gives an invalid QVariant for an index past the row's end, so a short row
    // formats as an empty or zero value instead of failing.
    const QVariant v = row.value(field);
    switch (field) {
    case BillField::ID:
        // The paid mark comes from the Paid field of the same row, not from the ID value.
        return idText(v.toLongLong(), row.value(BillField::Paid).toInt() != 0);
    case BillField::Acc:
        return accText(v.toString());
    case BillField::TShCls:
        return className(v.toInt());
    case BillField::StartTime:
    case BillField::EndTime:
        return timeText(v.toString());
    case BillField::TimeLen:
        return durationText(v.toLongLong());
    case BillField::TotalFee:
    case BillField::Total:
    case BillField::Feeratio:
    case BillField::Balance:
    case BillField::Tag:
        return moneyText(v.toDouble());
    case BillField::Paid:
        return v.toInt() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case BillField::Inf:
        // Inf's own stored value is ignored; its text is derived only from Inpass.
        return infText(row.value(BillField::Inpass).toString());
    default:
        return v.toString();
    }
}

int recordColumnField(int column)
{
    // -1 for a column outside the grid; title(-1) then gives an empty title.
    return column >= 0 && column < RecordColumns ? GridFields[column] : -1;
}

QString recordColumnTitle(int column)
{
    return BillField::title(recordColumnField(column));
}

QString decodeLocalText(const QByteArray &bytes)
{
    // Stateless, so one decode call covers the whole buffer and hasError reports any invalid byte
    // in it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Tried only when the bytes are not valid UTF-8; isValid is false when this Qt build has no
    // GB18030 codec.
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb.decode(bytes);
    // Last resort: Latin-1 maps every byte to a character, so decoding cannot fail.
    return QString::fromLatin1(bytes);
}

QStringList fieldTitles(const QString &dspFile)
{
    QStringList titles;
    for (int f = 0; f < BillField::Count; ++f)
        titles.append(BillField::title(f));
    QFile file(dspFile);
    // An empty path, or a file that will not open, returns the default titles unchanged.
    if (dspFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return titles;
    // A title file of a few lines; anything larger is not one.
    QString text = decodeLocalText(file.read(64 * 1024));
    // A leading byte-order mark would otherwise become part of the first field's title.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the end of the last line, not a line of its own
    // Lines past the field count are ignored, and fields past the last line keep their defaults.
    // An empty line gives its field an empty title.
    for (int f = 0; f < BillField::Count && f < lines.size(); ++f) {
        QString line = lines.at(f);
        // Handles CRLF files: "A\r\nB\r\n" splits into "A\r", "B\r" and a trailing "", which is
        // dropped above, then the '\r' is chopped.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        titles[f] = line;
    }
    return titles;
}

QStringList recordTitles(const QString &dspFile)
{
    const QStringList fields = fieldTitles(dspFile);
    QStringList titles;
    for (int c = 0; c < RecordColumns; ++c)
        titles.append(fields.value(recordColumnField(c)));
    return titles;
}

} // namespace ChargeDisplay
