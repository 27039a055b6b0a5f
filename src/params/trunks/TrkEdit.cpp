/*
 * Turns one operator edit of a trunk setting into nothing, a refusal message or a "42" write
 * command made of sub-code, trunk and value. requestFor only tells the caller what to ask for.
 * outcomeFor then reads the same key, the trunk's current record and the typed text, and each
 * branch picks the sub-code and builds the value. Toggles and cycles work out the next value from
 * the record as it stands, so they depend on the record matching what the exchange last reported.
 * Dialog inputs are checked for digits and ranges first, then filled with "F" to the field's
 * width.
 */
#include "params/trunks/TrkEdit.h"

#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/trunks/TrkCodec.h"
#include "params/trunks/TrkFields.h"

#include <QStringList>

namespace TrkEdit {

namespace {

QString ask(const QString &what)
{
    return QStringLiteral("请输入") + what;
}

// Goes through the grid's key lookup; an unknown key gives -1, which TrkGrid::column clamps to the
// first grid column, so its caption is used.
QString caption(const char *key)
{
    return TrkGrid::plainCaption(TrkGrid::columnOfKey(QLatin1String(key)));
}

// Keys match without regard to letter case, so "onoff" and "OnOff" take the same branch.
bool is(const QString &key, const char *name)
{
    return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The next value of a cycle 0 -> 1 -> ... -> last -> 0; a value outside starts again at 0.
int next(int value, int last)
{
    return (value >= 0 && value < last) ? value + 1 : 0;
}

EditOutcome send(int subCode, int trunk, const QString &value)
{
    return EditOutcome::send(TrkCodec::writeCommand(subCode, trunk, value));
}

EditOutcome refuse(const QString &message)
{
    return EditOutcome::refuse(message, Prompter::Icon::Warning);
}

// The value that turns a switch over: currently on sends "00", currently off sends "01", the pair
// that Bit decoding reads back as 0 and 1.
QString onOff(bool on)
{
    return on ? QStringLiteral("00") : QStringLiteral("01");
}

// A stored text whose number decides a toggle: 0 sends "01", others "00"; a text that is
// not a number acts on what the cell shows.
QString numberToggle(const QString &stored, bool shownOn)
{
    // For example, "1" or "-3" sends "00" and "0" sends "01"; a text such as "x" falls back to
    // what the cell shows.
    if (const auto n = Num::dec(QStringView(stored).trimmed()))
        return *n > 0 || *n < 0 ? QStringLiteral("00") : QStringLiteral("01");
    return shownOn ? QStringLiteral("00") : QStringLiteral("01");
}

// The physical number of an equipped extension by its flexible number; -1 when none.
int extensionOf(const QString &flexible, const Extensions &extensions)
{
    // With no directory or nothing typed, no extension can be found. The match must also be below
    // count, so with the default 120 a physical number of 120 is refused.
    if (!extensions.directory || flexible.isEmpty())
        return -1;
    const int p = extensions.directory->findByFlexible(flexible);
    return (p >= 0 && p < extensions.count) ? p : -1;
}

QString extensionError()
{
    return QStringLiteral("分机号码输入错误！");
}

} // namespace

QString captionError(const QString &caption)
{
    return caption + QStringLiteral("输入错误，请重新输入！");
}

// Starts as an Input request. Dialog columns fill in the prompt and note, and some also fill the
// initial value; the extensions argument is not read here.
Request requestFor(const QString &key, const TrkRecord &record, const Extensions & /*extensions*/)
{
    Request r;
    r.kind = Request::Kind::Input;
    if (is(key, "TrkGroup")) {
        r.prompt = ask(QStringLiteral("中继组"));
        r.note = QStringLiteral("（输入中继组并回车）");
    } else if (is(key, "TrkInside1") || is(key, "TrkInside2")) {
        r.prompt = ask(is(key, "TrkInside1") ? QStringLiteral("日服总机") : QStringLiteral("夜服总机"));
        r.note = QStringLiteral("（输入弹性编码并回车）");
    } else if (is(key, "OutNumber")) {
        r.prompt = ask(QStringLiteral("出局号码"));
        r.note = QStringLiteral("(出局号码1~2位数字表示)");
    } else if (is(key, "OutType")) {
        r.prompt = ask(QStringLiteral("间接局局号"));
        r.note = QStringLiteral("(直局方式时直接清除输入框数据并回车)");
        // A stored code that starts with "F" is the padded form with no office code, which the
        // grid shows as the direct office. The dialog then opens empty, so pressing Enter at once
        // keeps the direct office.
        const QString code = record.outType.trimmed();
        r.initial = (!code.isEmpty() && !code.startsWith(QLatin1Char('F'))) ? code : QString();
    } else if (is(key, "AddIP")) {
        r.prompt = ask(caption("AddIP"));
        r.note = QStringLiteral("(0~8位)");
        r.initial = record.addIP;
    } else if (is(key, "TrkAutoWay")) {
        r.prompt = ask(QStringLiteral("局向路由"));
        r.note = QStringLiteral("(局向路由为0~3)");
    } else if (is(key, "TrkOutLinkNumber")) {
        r.prompt = ask(caption("TrkOutLinkNumber"));
        r.note = QStringLiteral("(1~15位)");
        r.initial = record.outLinkNumber;
    } else if (is(key, "TrkInCall") || is(key, "OnOff") || is(key, "TrkFee") || is(key, "SendType")
               || is(key, "TrkWay") || is(key, "TrkConnect") || is(key, "TrkBusyCall")
               || is(key, "TrkConnectBusyCall") || is(key, "TrkDayConnect") || is(key, "TrkNightConnect")
               || is(key, "TrkShowCall") || is(key, "AddType") || is(key, "EqptCall")) {
        // Resetting drops the prompt and note, so the toggles and cycles carry only their kind.
        r = Request();
        r.kind = Request::Kind::Immediate;
    } else if (is(key, "TrkType")) {
        // An unknown type has nothing to turn over.
        r = Request();
        // Returns None while the type is unknown, which matches outcomeFor sending nothing in that
        // case.
        r.kind = record.typeKnown() ? Request::Kind::Immediate : Request::Kind::None;
    } else {
        r = Request(); // Index, Brd, Info, TrkLinkType, TrkGroupCall (its dialog) and anything unknown
    }
    return r;
}

EditOutcome outcomeFor(const QString &key, int trunk, const TrkRecord &record, const QString &input,
                       const Extensions &extensions)
{
    // A trunk outside 0-14 gives no outcome before the input is even looked at.
    if (trunk < 0 || trunk >= Trk::Records)
        return EditOutcome::nothing();
    const QString entry = input.trimmed();

    // Toggles and cycles.
    if (is(key, "TrkInCall"))
        return send(1, trunk, record.inCall == 1 ? QStringLiteral("00") : QStringLiteral("01"));
    if (is(key, "TrkType")) {
        if (!record.typeKnown())
            return EditOutcome::nothing();
        return send(2, trunk, record.trkType == 0 ? QStringLiteral("01") : QStringLiteral("00"));
    }
    if (is(key, "OnOff"))
        return send(3, trunk, onOff(record.onOff));
    if (is(key, "TrkFee"))
        return send(4, trunk, Num::dec2(next(record.trkFee, 3)));
    if (is(key, "SendType"))
        return send(5, trunk, QStringLiteral("01"));
    if (is(key, "TrkWay"))
        return send(24, trunk, record.feeSwitch == QLatin1String("0") ? QStringLiteral("01") : QStringLiteral("00"));
    if (is(key, "TrkConnect"))
        return send(25, trunk, record.callKeep == QLatin1String("0") ? QStringLiteral("01") : QStringLiteral("00"));
    // The busy handling cycles through 0-2, the transfer busy handling through 0-1 and the day and
    // night services through 0-4; for example, a night service of 4 goes back to 0.
    if (is(key, "TrkBusyCall"))
        return send(15, trunk, Num::dec2(next(record.busyCall, 2)));
    if (is(key, "TrkConnectBusyCall"))
        return send(14, trunk, Num::dec2(next(record.connectBusyCall, 1)));
    if (is(key, "TrkDayConnect"))
        return send(18, trunk, Num::dec2(next(record.dayConnect, 4)));
    if (is(key, "TrkNightConnect"))
        return send(19, trunk, Num::dec2(next(record.nightConnect, 4)));
    if (is(key, "TrkShowCall"))
        return send(20, trunk, onOff(record.showCall));
    if (is(key, "AddType"))
        return send(22, trunk, numberToggle(record.addType, record.addType == QLatin1String("1")));
    // EqptCall counts as shown-on when its trimmed text is non-empty and does not start with "0";
    // a text that is a number still decides first.
    if (is(key, "EqptCall")) {
        const QString stored = record.eqptCall.trimmed();
        return send(23, trunk, numberToggle(stored, !stored.isEmpty() && !stored.startsWith(QLatin1Char('0'))));
    }

    // Dialog columns.
    if (is(key, "TrkGroup")) {
        // isDigits rejects empty text and more than two digits, and the value check then limits
        // the group to 0-11. For example, "12" is refused and "11" is sent through hex2, in the
        // two-character width of sub-code 9.
        if (!TrkCodec::isDigits(entry, 2) || entry.toInt() > 11)
            return refuse(QStringLiteral("中继组输入错误！"));
        return send(9, trunk, Num::hex2(entry.toInt()));
    }
    if (is(key, "TrkInside1") || is(key, "TrkInside2")) {
        const int p = extensionOf(entry, extensions);
        if (p < 0)
            return refuse(extensionError());
        // Inside1 writes sub-code 11 and Inside2 writes 12, each sending the physical number
        // through hex4 in the four-character width of those sub-codes.
        return send(is(key, "TrkInside1") ? 11 : 12, trunk, Num::hex4(p));
    }
    if (is(key, "OutNumber")) {
        if (!TrkCodec::isDigits(entry, 2))
            return refuse(QStringLiteral("出局号码输入错误，请重新输入！"));
        // For example, "7" goes out as "7F"; CutAtF decoding cuts it back to "7" when read.
        return send(8, trunk, TrkCodec::fillF(entry, 2));
    }
    if (is(key, "OutType"))
        return send(10, trunk, TrkCodec::isDigits(entry, 2) ? TrkCodec::fillF(entry, 2) : QStringLiteral("FF"));
    if (is(key, "AddIP")) {
        // An empty entry clears the field: eight "F", which decoding cuts to nothing.
        if (entry.isEmpty())
            return send(21, trunk, QString(8, QLatin1Char('F')));
        if (!TrkCodec::isDigits(entry, 8))
            return refuse(captionError(caption("AddIP")));
        return send(21, trunk, TrkCodec::fillF(entry, 8));
    }
    if (is(key, "TrkAutoWay")) {
        if (!TrkCodec::isDigits(entry, 2) || entry.toInt() > 3)
            return refuse(QStringLiteral("局向路由号码输入错误，请重新输入！"));
        return send(26, trunk, Num::hex2(entry.toInt()));
    }
    if (is(key, "TrkOutLinkNumber")) {
        if (entry.isEmpty())
            return send(27, trunk, QString(16, QLatin1Char('F')));
        if (!TrkCodec::isDigits(entry, 15))
            return refuse(captionError(caption("TrkOutLinkNumber")));
        // At most 15 digits filled to 16 always leaves at least one "F", so a read cuts the number
        // where it ends; for example, "123" goes out followed by thirteen "F".
        return send(27, trunk, TrkCodec::fillF(entry, 16));
    }
    // Keys with no branch here give no outcome, including the ones requestFor answers with a plain
    // Request.
    return EditOutcome::nothing();
}

} // namespace TrkEdit
