/*
 * Turns the account batch window's selection into a plan. kBoxes describes the twelve boxes, and
 * enabled decides which of them can be ticked in a mode. plan checks the range, collects the
 * ticked enabled boxes, and then emits range reads or per-account writes. Write values come either
 * from each stored record (pcValue) or from one typed value (setValue). The cumulative box queues
 * no command; it lists rows and an amount for the caller to store.
 */
#include "params/accounts/AccBatch.h"

#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/accounts/AccCodec.h"

namespace AccBatch {

namespace {

using namespace Acc;

// Both caps are in cents: 99900 is 999.00 and 100000 is 1000.00.
constexpr qint64 MaxBalanceCents = 99900;     // "押金余额" within -999 ... 999
constexpr qint64 MaxCumulativeCents = 100000; // "累计押金" within -1000 ... 1000

// Ordered by place. box() clamps any index into this array, and the spares are not selectable, so
// plan never queues anything for them.
const Box kBoxes[BoxCount] = {
    {u"帐号开关", Sub::OnOff, true, Selector::Switch},
    {u"等级", Sub::LevelA, true, Selector::Level},
    {u"备用", 3, false, Selector::Nothing},
    {u"漫游范围", Sub::Roam, true, Selector::Roam},
    {u"维持时间", Sub::Keep, true, Selector::Seconds},
    {u"帐号密码", Sub::Pass, true, Selector::Password},
    {u"押金方式", Sub::ForeMode, true, Selector::Deposit},
    {u"备用", 8, false, Selector::Nothing},
    {u"累计押金", Sub::IniFore, true, Selector::Amount},
    {u"押金余额", Sub::SetDeposit, true, Selector::Amount},
    // Its "32*11*IIII*00" would be an addition to the balance with a two-character value.
    {u"备用功能", Sub::AddDeposit, false, Selector::Nothing},
    {u"备用", 12, false, Selector::Nothing},
};

// The commands of one box for one account; empty for none.
QString pcValue(int subCode, const AccRecord &r)
{
    // Encodes an account's stored value in the form the write command carries. levelA is clamped
    // to 0–255 to fit two hex digits, and a keep at or above KeepUnlimited is sent as "FF". The
    // password is trimmed, cut to four characters and padded with "F", so "12" becomes "12FF".
    // Sub-codes without a case give an empty string, which plan skips.
    switch (subCode) {
    case Sub::OnOff: return r.onOff ? QStringLiteral("01") : QStringLiteral("00");
    case Sub::LevelA: return Num::hex2(qBound(0, r.levelA, 255));
    case Sub::Roam: return Num::hex4(r.roam);
    case Sub::Keep: return r.keep >= KeepUnlimited ? QStringLiteral("FF") : Num::hex2(r.keep);
    case Sub::Pass: return r.pass.trimmed().left(4).leftJustified(4, QLatin1Char('F'));
    case Sub::ForeMode: return r.hasDeposit() ? QStringLiteral("00") : QStringLiteral("FF");
    case Sub::SetDeposit: return balanceValue(r.fore);
    default: return QString();
    }
}

// Only ASCII digits pass. An empty text also passes, so an empty password becomes "FFFF".
bool isDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The value a set-values box gives every account; empty with a note when it gives none.
QString setValue(int subCode, const Entry &e, const ExtensionDirectory &directory, QString *note)
{
    const QString text = e.text.trimmed();
    switch (subCode) {
    case Sub::OnOff:
        return e.choice == 1 ? QStringLiteral("01") : QStringLiteral("00");
    case Sub::LevelA:
        // List item 0 stands for level 1, so the choice is shifted by one and held within 1–8.
        return Num::hex2(qBound(1, e.choice + 1, 8));
    case Sub::Roam: {
        const QStringList list = choices(Selector::Roam);
        // A named list item, or an empty text with that item chosen, selects everywhere or the
        // group. Any other text is an extension number looked up through the directory; a number
        // found at index 37 gives "0025".
        if (text == list.at(0) || (text.isEmpty() && e.choice == 0))
            return QStringLiteral("FFFF");
        if (text == list.at(1) || (text.isEmpty() && e.choice == 1))
            return QStringLiteral("FF00");
        const int physical = directory.findByFlexible(text);
        if (physical < 0) {
            *note = QStringLiteral("漫游范围：没有号码为") + text + QStringLiteral("的分机，未设置！");
            return QString();
        }
        return Num::hex4(physical);
    }
    case Sub::Keep: {
        const auto seconds = Num::dec(text);
        // A number is held within 5–240 seconds, so 300 is sent as "F0". A text that is not a
        // number sends "0A".
        return seconds ? Num::hex2(qBound(qint64(5), *seconds, qint64(240))) : QStringLiteral("0A");
    }
    case Sub::Pass:
        if (text.size() > 4 || !isDigits(text)) {
            *note = QStringLiteral("帐号密码只能是不超过4位的数字，未设置！");
            return QString();
        }
        return text.leftJustified(4, QLatin1Char('F'));
    case Sub::ForeMode:
        return e.choice == 1 ? QStringLiteral("00") : QStringLiteral("FF");
    case Sub::SetDeposit: {
        const auto cents = ExtCodec::centsOf(text);
        if (!cents) {
            *note = QStringLiteral("押金余额输入错误，未设置！");
            return QString();
        }
        // An amount of 1234.50 is held at 999.00, which balanceValue sends as "00*03E7*00".
        return balanceValue(qBound(-MaxBalanceCents, *cents, MaxBalanceCents));
    }
    default:
        return QString();
    }
}

} // namespace

const Box &box(int index)
{
    return kBoxes[qBound(0, index, BoxCount - 1)];
}

QStringList choices(Selector selector)
{
    switch (selector) {
    case Selector::Switch: return {QStringLiteral("关"), QStringLiteral("开")};
    case Selector::Level:
        return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")};
    case Selector::Roam: return {QStringLiteral("全局漫游"), QStringLiteral("组内漫游")};
    case Selector::Deposit: return {QStringLiteral("非押金"), QStringLiteral("押  金")};
    default: return {};
    }
}

bool enabled(int index, Mode mode)
{
    if (index < 0 || index >= BoxCount || !box(index).selectable)
        return false;
    return index != CumulativeBox || mode == Mode::SetData;
}

QString balanceValue(qint64 cents)
{
    // Splits the magnitude into whole units and hundredths: -1234 cents gives "01*000C*22". Zero
    // also takes "01", because only amounts above zero take "00".
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QString(cents > 0 ? QStringLiteral("00") : QStringLiteral("01")) + QLatin1Char('*')
           + Num::hex4(magnitude / 100) + QLatin1Char('*') + Num::hex2(magnitude % 100);
}

Plan plan(const Selection &s, int accountCount, const RecordOf &record, const ExtensionDirectory &directory)
{
    Plan out;
    // The account count is held within 1–Records, so a count of 0 still allows account 0.
    const int count = qBound(1, accountCount, int(Records));
    // The range checks come before the order check, so a number beyond the last account gets the
    // range message even when first also follows last.
    if (s.first < 0 || s.first > count - 1 || s.last < 0 || s.last > count - 1) {
        out.run = BatchPlan::refuse(QStringLiteral("物理地址超出范围！"), QStringLiteral("No"));
        return out;
    }
    if (s.last < s.first) {
        out.run = BatchPlan::refuse(QStringLiteral("起始和结束物理地址输入错误！"), QStringLiteral("Kelvan"), true);
        return out;
    }
    QList<int> ticked;
    for (int k = 0; k < BoxCount; ++k) {
        if (s.boxes[size_t(k)].ticked && enabled(k, s.mode))
            ticked.append(k);
    }
    if (ticked.isEmpty()) {
        out.run = BatchPlan::refuse(QStringLiteral("没有选择要操作的项目！"), QStringLiteral("OK"));
        return out;
    }

    // A read sends one command per box covering the whole range, but it marks every account's cell
    // in that box's column.
    if (s.mode == Mode::Read) {
        out.run.kind = BatchPlan::Kind::Read;
        for (int k : ticked) {
            const int sub = box(k).subCode;
            out.run.commands.append(AccCodec::readRangeCommand(sub, s.first, s.last));
            for (int i = s.first; i <= s.last; ++i)
                out.run.marks.append({i, fieldOfSubCode(sub)});
        }
        return out;
    }

    out.run.kind = BatchPlan::Kind::Write;
    for (int k : ticked) {
        const int sub = box(k).subCode;
        const Entry &entry = s.boxes[size_t(k)];
        if (sub == Sub::IniFore) {
            // The PC's own figure: stored at once, never sent.
            const auto cents = ExtCodec::centsOf(entry.text);
            if (!cents) {
                out.notes.append(QStringLiteral("累计押金输入错误，未设置！"));
                continue;
            }
            out.cumulativeCents = qBound(-MaxCumulativeCents, *cents, MaxCumulativeCents);
            for (int i = s.first; i <= s.last; ++i)
                out.cumulativeRows.append(i);
            continue;
        }
        QString fixed;
        // In set-values mode the value is worked out once and sent to every account. A value that
        // gives nothing drops the whole box, with its note if there is one, before any command is
        // queued.
        if (s.mode == Mode::SetData) {
            QString note;
            fixed = setValue(sub, entry, directory, &note);
            if (fixed.isEmpty()) {
                if (!note.isEmpty())
                    out.notes.append(note);
                continue;
            }
        }
        for (int i = s.first; i <= s.last; ++i) {
            // In PC-values mode each account supplies its own stored value. An account whose value
            // encodes to empty is skipped alone.
            const QString value = s.mode == Mode::SetData ? fixed : pcValue(sub, record(i));
            if (value.isEmpty())
                continue;
            out.run.commands.append(AccCodec::writeCommand(sub, i, value));
            out.run.marks.append({i, fieldOfSubCode(sub)});
        }
    }
    return out;
}

QString cumulativeLogText(int first, int last, qint64 cents)
{
    return QStringLiteral("批量设置帐号累计押金=>物理地址%1~%2为￥%3").arg(first).arg(last).arg(ExtCodec::moneyText(cents));
}

} // namespace AccBatch
