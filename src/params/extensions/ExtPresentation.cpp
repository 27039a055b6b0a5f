/*
 * Turns one stored extension field into what a grid cell shows, chosen by the column's Show kind.
 * cell reads the record's text for the column's field; wake-up cells also consult the record's
 * wake time, and targets that name an extension are shown as that extension's flexible number
 * through the directory. typeText and depositModeText name the type and deposit-mode values and
 * also settle the colours of those cells. Kinds that set nothing leave the cell empty, unticked
 * and colourless.
 */
#include "params/extensions/ExtPresentation.h"

#include "core/GridSetup.h"
#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/extensions/ExtCodec.h"

namespace ExtPresentation {

namespace {

// An empty time or "FFFF" means no wake-up, which blanks both the time cell and the count cell.
bool noWakeUp(const ExtRecord &record)
{
    const QString &time = record[Ext::WakeTime];
    return time.isEmpty() || time == QLatin1String("FFFF");
}

// The flexible number of the extension that an "A" target names (three hexadecimal
// digits); the stored text when it names no extension.
QString targetExtension(const QString &target, const ExtensionDirectory &directory)
{
    // e.g. "A01F" names physical 31; digits that do not parse, or that fall outside the range,
    // keep the stored text.
    const auto physical = Num::hex(QStringView(target).mid(1, 3));
    if (!physical || *physical < 0 || *physical >= Ext::Records)
        return target;
    return directory.flexibleNumber(int(*physical));
}

bool isNone(const QString &target)
{
    // Empty text or any text starting with "F" means no target and leaves the cell blank.
    return target.isEmpty() || target.startsWith(QLatin1Char('F'));
}

} // namespace

QString typeText(const QString &type)
{
    const auto n = Num::dec(type.trimmed());
    switch (n ? int(*n) : 1) {
    case 0: return QStringLiteral("特权分机");
    case 1: return QStringLiteral("普通分机");
    case 2: return QStringLiteral("跨组禁止");
    case 3: return QStringLiteral("本组禁止");
    case 4: return QStringLiteral("关闭");
    case 5: return QStringLiteral("调度分机");
    default: return type;
    }
}

QString depositModeText(const QString &mode)
{
    const auto n = Num::dec(mode.trimmed());
    if (!n || *n == 0)
        return QStringLiteral("非押金");
    if (*n == 1)
        return QStringLiteral("押  金");
    return QStringLiteral("方式") + QString::number(*n);
}

Cell cell(const ExtGrid::ColumnInfo &column, const ExtRecord &record, int physical,
          const ExtensionDirectory &directory)
{
    using ExtGrid::Show;
    const QString &text = record[column.field];
    Cell c;
    switch (column.show) {
    case Show::Physical:
        // The row label of the grid set-up: grid row physical + 1 shows the physical number.
        c.text = GridSetup::layout(GridSetup::Ext)->rowLabel(physical + 1, 0);
        break;
    case Show::Blank:
        break;
    case Show::Text:
        c.text = text;
        break;
    case Show::Tick:
        c.tick = text == QLatin1String("1");
        break;
    case Show::CallLimit:
        // Ticked unless all sixteen slot characters are "0".
        c.tick = text != QLatin1String("0000000000000000");
        break;
    case Show::Password:
        // Ticked only when the text is non-empty and not "FFFF".
        c.tick = !text.isEmpty() && text != QLatin1String("FFFF");
        break;
    case Show::Type: {
        c.text = typeText(text);
        // The text is parsed again for the colour: 0 is fuchsia, 4 is silver and anything else is
        // black, non-numbers included because they count as 1.
        const auto n = Num::dec(text.trimmed());
        const int type = n ? int(*n) : 1;
        c.color = QLatin1String(type == 0 ? Fuchsia : type == 4 ? Silver : Black);
        break;
    }
    case Show::WakeTime:
        if (!noWakeUp(record)) {
            // The time is read as two hex pairs, e.g. "061E" shows "06:30"; if either pair does
            // not parse, the raw text is shown.
            const auto hour = Num::hex(QStringView(text).mid(0, 2));
            const auto minute = Num::hex(QStringView(text).mid(2, 2));
            c.text = (hour && minute) ? Num::dec2(*hour) + QLatin1Char(':') + Num::dec2(*minute) : text;
        }
        break;
    case Show::WakeCount:
        if (!noWakeUp(record)) {
            // "FF" means unlimited; other counts are hex, e.g. "0A" shows "10".
            if (text == QLatin1String("FF")) {
                c.text = QStringLiteral("不限");
            } else {
                const auto count = Num::hex(text.trimmed());
                c.text = count ? QString::number(*count) : text;
            }
        }
        break;
    case Show::HotLine:
        if (isNone(text))
            break;
        // Only "A", "B" and "C" targets get text; other leading letters leave the cell blank.
        if (text.startsWith(QLatin1Char('A')))
            c.text = targetExtension(text, directory);
        else if (text.startsWith(QLatin1Char('B')))
            c.text = QStringLiteral("出局");
        else if (text.startsWith(QLatin1Char('C')))
            c.text = QStringLiteral("虚拟号码");
        break;
    case Show::Forward:
        if (isNone(text))
            break;
        if (text.startsWith(QLatin1Char('A')))
            c.text = QStringLiteral("内线-") + targetExtension(text, directory);
        else if (text.startsWith(QLatin1Char('B')))
            c.text = QStringLiteral("外线组-") + text.mid(1, 1);
        else if (text.startsWith(QLatin1Char('C')))
            c.text = QStringLiteral("虚拟号码");
        break;
    case Show::TransBack:
        c.text = text == QLatin1String("1") ? QStringLiteral("三方通话") : QStringLiteral("两方通话");
        break;
    case Show::NoFaze:
        // Values other than "00", "01" and "02" leave the cell blank.
        if (text == QLatin1String("00"))
            c.text = QStringLiteral("全部");
        else if (text == QLatin1String("01"))
            c.text = QStringLiteral("内线");
        else if (text == QLatin1String("02"))
            c.text = QStringLiteral("外线");
        break;
    case Show::Fee: {
        // Fees are whole amounts; one loaded with a fraction still shows two decimals.
        const auto cents = ExtCodec::centsOf(text);
        // e.g. 1250 cents shows "12.50"; an unparsable fee shows as stored.
        c.text = cents ? QString::number(double(*cents) / 100.0, 'f', 2) : text;
        break;
    }
    case Show::CreType:
        c.text = depositModeText(text);
        // Black only when the mode reads as non-deposit, that is 0 or not a number.
        c.color = QLatin1String(c.text == QStringLiteral("非押金") ? Black : Fuchsia);
        break;
    case Show::Amount: {
        // An unparsable amount counts as zero and shows "0.00" in black; any non-zero amount is
        // fuchsia.
        const qint64 cents = ExtCodec::centsOf(text).value_or(0);
        c.text = QString::number(double(cents) / 100.0, 'f', 2);
        c.color = QLatin1String(cents != 0 ? Fuchsia : Black);
        break;
    }
    }
    return c;
}

} // namespace ExtPresentation
