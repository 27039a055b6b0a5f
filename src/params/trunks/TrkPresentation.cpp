/*
 * Turns a trunk record into the text, tick or colour of one GridTrkEx cell. cell() dispatches on
 * the column's Show kind and reads the field through numberOf, textOf or isOn, which map a
 * Trk::Column to the record member of that type. nameOf and extensionText turn numbers into names
 * and into flexible extension numbers. The board text and the extension directory come in through
 * the Context, because the record does not hold them.
 */
#include "params/trunks/TrkPresentation.h"

#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"

#include <QStringList>

namespace TrkPresentation {

namespace {

// Covers integer fields only; a text field or an unlisted column reads as 0, so a Number or Names
// column bound to it shows 0.
int numberOf(const TrkRecord &r, Trk::Column field)
{
    switch (field) {
    case Trk::TrkType: return r.trkType;
    case Trk::TrkFee: return r.trkFee;
    case Trk::SendType: return r.sendType;
    case Trk::TrkWay: return r.trkWay;
    case Trk::TrkGroup: return r.trkGroup;
    case Trk::Inside1: return r.inside1;
    case Trk::Inside2: return r.inside2;
    case Trk::BusyCall: return r.busyCall;
    case Trk::ConnectBusyCall: return r.connectBusyCall;
    case Trk::Connect: return r.connect;
    case Trk::LinkType: return r.linkType;
    case Trk::DayConnect: return r.dayConnect;
    case Trk::NightConnect: return r.nightConnect;
    case Trk::InCall: return r.inCall;
    default: return 0;
    }
}

// Covers text fields only; other columns give a null text, which shows as an empty cell.
QString textOf(const TrkRecord &r, Trk::Column field)
{
    switch (field) {
    case Trk::Info: return r.info;
    case Trk::OutType: return r.outType;
    case Trk::GroupCall: return r.groupCall;
    case Trk::OutNumber: return r.outNumber;
    case Trk::AddIP: return r.addIP;
    case Trk::AddType: return r.addType;
    case Trk::EqptCall: return r.eqptCall;
    case Trk::FeeSwitch: return r.feeSwitch;
    case Trk::CallKeep: return r.callKeep;
    case Trk::AutoWay: return r.autoWay;
    case Trk::OutLinkNumber: return r.outLinkNumber;
    default: return QString();
    }
}

bool isOn(const TrkRecord &r, Trk::Column field)
{
    // OnOff is held as a bool. Every other tick column is on only for the exact text "1", so " 1"
    // or "01" shows no tick.
    if (field == Trk::OnOff)
        return r.onOff;
    return textOf(r, field) == QLatin1String("1");
}

} // namespace

QString nameOf(Trk::Column field, int value)
{
    static const QStringList types = {QStringLiteral("环路中继"), QStringLiteral("无线中继"), QStringLiteral("磁石中继"),
                                      QStringLiteral("载波中继"), QStringLiteral("无线中继"), QStringLiteral("E-M中继")};
    static const QStringList fees = {QStringLiteral("延时"), QStringLiteral("反极"), QStringLiteral("智能"), QStringLiteral("混合")};
    static const QStringList sending = {QStringLiteral("脉冲"), QStringLiteral("音频"), QStringLiteral("综合"), QStringLiteral("不发")};
    static const QStringList busy = {QStringLiteral("送忙音"), QStringLiteral("转总机"), QStringLiteral("允许重拨"), QStringLiteral("等待音乐")};
    static const QStringList connectBusy = {QStringLiteral("送忙音"), QStringLiteral("返回"), QStringLiteral("等待音乐")};
    static const QStringList service = {QStringLiteral("直拨"), QStringLiteral("转接"), QStringLiteral("群呼"), QStringLiteral("排队"), QStringLiteral("抢答")};

    const QStringList *names = nullptr;
    switch (field) {
    case Trk::TrkType:
        // A negative type means the type has not been reported and shows nothing; for the other
        // lists a negative value falls through to the number.
        if (value < 0)
            return QString(); // not reported yet
        names = &types;
        break;
    case Trk::TrkFee: names = &fees; break;
    case Trk::SendType: names = &sending; break;
    case Trk::BusyCall: names = &busy; break;
    case Trk::ConnectBusyCall: names = &connectBusy; break;
    case Trk::DayConnect:
    case Trk::NightConnect: names = &service; break;
    // Fields without names show the plain number.
    default: return QString::number(value);
    }
    // For example, TrkFee 2 shows "智能" and TrkFee 7 shows "7".
    if (value >= 0 && value < names->size())
        return names->at(value);
    return QString::number(value);
}

QString extensionText(int physical, const ExtensionDirectory *extensions, int extensionCount)
{
    // A value of -1 marks an empty slot or unset extension and gives empty text. So do a number at
    // or above extensionCount and a missing directory.
    if (physical < 0 || physical >= extensionCount || !extensions)
        return QString();
    return extensions->flexibleNumber(physical);
}

Cell cell(const TrkGrid::ColumnInfo &column, const TrkRecord &r, int trunk, const Context &context)
{
    using TrkGrid::Show;
    Cell c;
    switch (column.show) {
    case Show::Index:
        // Trunks are counted from 0 in the record and from 1 on screen, so trunk 0 shows "1".
        c.text = QString::number(trunk + 1);
        break;
    case Show::Blank:
        break;
    case Show::Board:
        c.text = context.boardText;
        break;
    case Show::Number:
        c.text = QString::number(numberOf(r, column.field));
        break;
    case Show::Text:
        c.text = textOf(r, column.field);
        break;
    case Show::Tick:
        c.tick = isOn(r, column.field);
        break;
    case Show::Names:
        c.text = nameOf(column.field, numberOf(r, column.field));
        break;
    case Show::ShowCall:
        c.text = r.showCall ? QStringLiteral("开") : QStringLiteral("关");
        c.color = QLatin1String(r.showCall ? Black : Fuchsia);
        break;
    case Show::InCall:
        c.text = r.inCall == 0 ? QStringLiteral("听音乐") : QStringLiteral("回铃音");
        break;
    case Show::OutType: {
        const QString code = r.outType.trimmed();
        // Follows the same rule as the edit dialog, where an empty or "F"-led code is the direct
        // office: "25" shows "间局-25" and "FF" shows "直局".
        c.text = (!code.isEmpty() && !code.startsWith(QLatin1Char('F'))) ? QStringLiteral("间局-") + code
                                                                           : QStringLiteral("直局");
        break;
    }
    case Show::AddType:
        c.text = r.addType == QLatin1String("1") ? QStringLiteral("长途加发") : QStringLiteral("不加发");
        break;
    case Show::EqptCall:
        // Here the untrimmed text decides, so a leading blank counts as non-zero.
        c.text = (!r.eqptCall.isEmpty() && !r.eqptCall.startsWith(QLatin1Char('0'))) ? QStringLiteral("等位")
                                                                                      : QStringLiteral("不等位");
        break;
    case Show::Extension:
        c.text = extensionText(numberOf(r, column.field), context.extensions, context.extensionCount);
        break;
    case Show::GroupCall: {
        QStringList numbers;
        // Empty and unknown slots are skipped, so slots 3, -1 and 7 show two flexible numbers
        // joined by ",".
        for (int slot : r.groupSlots) {
            const QString number = extensionText(slot, context.extensions, context.extensionCount);
            if (!number.isEmpty())
                numbers.append(number);
        }
        c.text = numbers.join(QLatin1Char(','));
        break;
    }
    case Show::AutoWay: {
        // The route is stored as text; a text that is not a decimal number shows an empty cell.
        const auto n = Num::dec(QStringView(r.autoWay).trimmed());
        c.text = n ? QString::number(*n) : QString();
        break;
    }
    }
    return c;
}

} // namespace TrkPresentation
