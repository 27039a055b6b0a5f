/*
 * Turns one account record into what a grid cell shows: its text, whether the tick is drawn, and a
 * font colour. cell() switches on the column's field and copies or formats the record's value,
 * passing the roaming range, the deposit mode, the keep time and the money amounts to the text
 * helpers. The roaming helper looks the extension up in the directory it is given, so that a fixed
 * range shows that extension's current flexible number.
 */
#include "params/accounts/AccPresentation.h"

#include "params/ExtensionDirectory.h"

namespace AccPresentation {

QString roamText(int roam, const ExtensionDirectory &directory)
{
    if (roam == Acc::RoamEverywhere)
        return QStringLiteral("全局漫游");
    // A roam inside the group range shows its offset from RoamGroupBase, so RoamGroupBase + 3
    // shows "组内漫游(3)".
    if (roam >= Acc::RoamGroupBase && roam <= Acc::RoamGroupLast)
        return QStringLiteral("组内漫游(") + QString::number(roam - Acc::RoamGroupBase) + QLatin1Char(')');
    // Any other roam is taken as an extension and named by the directory.
    return directory.flexibleNumber(roam);
}

QString depositModeText(int mode)
{
    if (mode == Acc::NoDeposit)
        return QStringLiteral("非押金");
    if (mode == 0)
        return QStringLiteral("押  金");
    return QStringLiteral("方式") + QString::number(mode + 1);
}

QString keepText(int keep)
{
    return keep >= Acc::KeepUnlimited ? QStringLiteral("不限") : QString::number(keep);
}

QString amountText(qint64 cents)
{
    // The sign is split off so that division and remainder work on the magnitude: -550 gives 550,
    // then "5" and "50", giving "-5.50"; a remainder of a negative value would itself be negative.
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.')
           + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

Cell cell(const AccGrid::ColumnInfo &column, const AccRecord &r, int index, const ExtensionDirectory &directory)
{
    using namespace Acc;
    Cell c;
    // A nonzero amount is drawn fuchsia and zero black, for both money columns.
    const auto amount = [&c](qint64 cents) {
        c.text = amountText(cents);
        c.color = QLatin1String(cents != 0 ? Fuchsia : Black);
    };
    switch (column.field) {
    // The column with field -1 numbers the rows from one: index 0 shows "1".
    case -1: c.text = QString::number(index + 1); break;
    case Info: c.text = r.info; break;
    case OnOff: c.tick = r.onOff; break;
    case Dept: c.text = QString::number(r.dept); break;
    case LevelA: c.text = QString::number(r.levelA); break;
    case LevelB: c.text = QString::number(r.levelB); break;
    case Roam: c.text = roamText(r.roam, directory); break;
    case Keep: c.text = keepText(r.keep); break;
    case Loc: c.tick = r.loc; break;
    case Spe: c.tick = r.spe; break;
    case TRT: c.text = QString::number(r.trt); break;
    case Pass: c.tick = r.hasPassword(); break;
    // Ticked only when the text reads as an integer of at least 1: the default "0000000000" reads
    // as 0 and gets no tick, and text that does not parse gets none either.
    case Dur: {
        bool ok = false;
        const qint64 n = r.dur.trimmed().toLongLong(&ok);
        c.tick = ok && n >= 1;
        break;
    }
    case ForeMode:
        c.text = depositModeText(r.foreMode);
        c.color = QLatin1String(r.foreMode == NoDeposit ? Black : Fuchsia);
        break;
    case IniFore: amount(r.iniFore); break;
    case Fore: amount(r.fore); break;
    case Rent: c.text = QString::number(r.rent); break;
    case CustId: c.text = QString::number(r.custId); break;
    // Fields without a case leave the cell empty, unticked and in the normal colour.
    default: break;
    }
    return c;
}

} // namespace AccPresentation
