/*
 * Turns an operator's edit of one account setting into what the shared edit step asks and then
 * into "32" commands or a refusal message. requestFor() picks the prompt by column key, and
 * outcomeFor() checks the typed answer and encodes it through AccCodec. roamOutcome() and
 * depositOutcome() do the same for the two dialogs, while cumulativeCorrection() only validates a
 * number. The record is only read, to choose the request, the default or the value to send, and is
 * never changed here.
 */
#include "params/accounts/AccEdit.h"

#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/accounts/AccCodec.h"
#include "params/accounts/AccPresentation.h"

namespace AccEdit {

namespace {

using namespace Acc;

// Most an amount may be, either way, in hundredths.
constexpr qint64 MaxAmount = 99900;
// Most an amount in a command may be: four hexadecimal digits of whole units.
constexpr qint64 MaxField = 65535 * 100 + 99;

// Builds an Input request showing prompt and note with initial as the default; the two remaining
// texts stay empty.
EditRequest input(const QString &prompt, const QString &note, const QString &initial)
{
    return {EditRequest::Kind::Input, prompt, note, initial, QString(), QString()};
}

// Trims before Num::dec, so spaces around a typed number do not make it unreadable.
std::optional<qint64> wholeNumber(const QString &text)
{
    return Num::dec(text.trimmed());
}

} // namespace

EditRequest requestFor(const QString &key, const AccRecord &record)
{
    // OnOff needs no value: outcomeFor() derives what to send from the current switch.
    if (key == QLatin1String("OnOff"))
        return {EditRequest::Kind::Immediate, {}, {}, {}, {}, {}};
    if (key == QLatin1String("LevelA"))
        return input(QStringLiteral("请输入帐号等级A"), QStringLiteral("（输入帐号等级A并回车）"),
                     QString::number(record.levelA));
    // An unlimited hold time opens with an empty field, because an empty answer is what sends "FF"
    // in outcomeFor().
    if (key == QLatin1String("Keep"))
        return input(QStringLiteral("请输入维持时间"), QStringLiteral("（输入维持时间(5-240秒)并回车！）"),
                     record.keep >= KeepUnlimited ? QString() : QString::number(record.keep));
    // The password can only be cleared; with none set the column gives the same empty request as
    // an unknown key.
    if (key == QLatin1String("Pass"))
        return record.hasPassword() ? EditRequest{EditRequest::Kind::Immediate, {}, {}, {}, {}, {}} : EditRequest{};
    // Leaving deposit mode asks first because outcomeFor() then also zeroes the balance; entering
    // it acts at once.
    if (key == QLatin1String("ForeMode")) {
        if (record.hasDeposit())
            return {EditRequest::Kind::Question, {}, {}, {}, QStringLiteral("取消押金方式将清除押金余额和初始押金！确认？"), {}};
        return {EditRequest::Kind::Immediate, {}, {}, {}, {}, {}};
    }
    if (key == QLatin1String("IniFore") && record.hasDeposit())
        return input(QStringLiteral("请输入修正的累计押金"), QStringLiteral("(0-9999)"),
                     AccPresentation::amountText(record.iniFore));
    return {};
}

EditOutcome outcomeFor(const QString &key, int index, const AccRecord &record, const QString &input)
{
    const QString text = input.trimmed();
    // The value follows the current switch: "00" while onOff is set, "01" while it is not.
    if (key == QLatin1String("OnOff"))
        return EditOutcome::send(
            AccCodec::writeCommand(Sub::OnOff, index, record.onOff ? QStringLiteral("00") : QStringLiteral("01")));
    // Accepts 1-7 only, narrower than the 0-8 a loaded row keeps; "12" is refused.
    if (key == QLatin1String("LevelA")) {
        const auto level = wholeNumber(text);
        if (!level || *level < 1 || *level > 7)
            return EditOutcome::refuse(QStringLiteral("帐号等级A输入错误！"));
        return EditOutcome::send(AccCodec::writeCommand(Sub::LevelA, index, Num::hex2(*level)));
    }
    // Empty text sends "FF" for unlimited; otherwise 5-240 seconds as two hex digits, so 120 sends
    // "78".
    if (key == QLatin1String("Keep")) {
        if (text.isEmpty())
            return EditOutcome::send(AccCodec::writeCommand(Sub::Keep, index, QStringLiteral("FF")));
        const auto seconds = wholeNumber(text);
        if (!seconds || *seconds < 5 || *seconds > 240)
            return EditOutcome::refuse(QStringLiteral("维持时间(5-240秒)输入错误！"));
        return EditOutcome::send(AccCodec::writeCommand(Sub::Keep, index, Num::hex2(*seconds)));
    }
    if (key == QLatin1String("Pass")) {
        if (!record.hasPassword())
            return EditOutcome::nothing();
        return EditOutcome::send(AccCodec::writeCommand(Sub::Pass, index, QStringLiteral("FFFF")));
    }
    // Leaving deposit mode sends two commands in this order: ForeMode "FF", then a set deposit of
    // 0.
    if (key == QLatin1String("ForeMode")) {
        if (record.hasDeposit())
            return EditOutcome::sendAll({AccCodec::writeCommand(Sub::ForeMode, index, QStringLiteral("FF")),
                                         AccCodec::setDepositCommand(index, 0)});
        return EditOutcome::send(AccCodec::writeCommand(Sub::ForeMode, index, QStringLiteral("00")));
    }
    return EditOutcome::nothing();
}

// A group value FF00-FF0F is shown as its offset, so FF03 gives "3"; any other value is taken as
// an extension index and shown by its flexible number.
RoamChoice currentRoam(const AccRecord &record, const ExtensionDirectory &directory)
{
    if (record.roam == RoamEverywhere)
        return {RoamChoice::Kind::Everywhere, QString()};
    if (record.roam >= RoamGroupBase && record.roam <= RoamGroupLast)
        return {RoamChoice::Kind::Group, QString::number(record.roam - RoamGroupBase)};
    return {RoamChoice::Kind::Fixed, directory.flexibleNumber(record.roam)};
}

EditOutcome roamOutcome(int index, const RoamChoice &choice, const ExtensionDirectory &directory)
{
    const QString number = choice.number.trimmed();
    // Built up front because three paths send it: Everywhere, and an empty number for Group or
    // Fixed.
    const QString everywhere = AccCodec::writeCommand(Sub::Roam, index, QStringLiteral("FFFF"));
    switch (choice.kind) {
    case RoamChoice::Kind::Everywhere:
        return EditOutcome::send(everywhere);
    case RoamChoice::Kind::Group: {
        if (number.isEmpty())
            return EditOutcome::send(everywhere);
        const auto group = wholeNumber(number);
        // A group becomes "FF" plus two hex digits: 12 sends "FF0C", which lies within
        // RoamGroupBase-RoamGroupLast.
        if (!group || *group < 0 || *group > 15)
            return EditOutcome::refuse(QStringLiteral("组号只能是0到15的数字！"));
        return EditOutcome::send(AccCodec::writeCommand(Sub::Roam, index, QStringLiteral("FF") + Num::hex2(*group)));
    }
    case RoamChoice::Kind::Fixed: {
        if (number.isEmpty())
            return EditOutcome::send(everywhere);
        const int physical = directory.findByFlexible(number);
        // An unknown flexible number sends nothing and shows no message.
        if (physical < 0)
            return EditOutcome::nothing();
        return EditOutcome::send(AccCodec::writeCommand(Sub::Roam, index, Num::hex4(physical)));
    }
    }
    // Reached only for a kind outside the enum.
    return EditOutcome::nothing();
}

EditOutcome depositOutcome(int index, const AccRecord &record, const DepositEntry &entry)
{
    const auto cents = ExtCodec::centsOf(entry.text);
    if (!cents)
        return EditOutcome::refuse(QStringLiteral("输入错误，请重新输入！"));
    const QString tooMuch = QStringLiteral("押金金额不能低于或超过999，请重新输入！");
    // A set deposit checks the amount itself against ±99900 hundredths (999.00).
    if (entry.action == DepositEntry::Action::Set) {
        if (*cents < -MaxAmount || *cents > MaxAmount)
            return EditOutcome::refuse(tooMuch);
        return EditOutcome::send(AccCodec::setDepositCommand(index, *cents));
    }
    // The amount added travels as four hexadecimal digits of whole units.
    const qint64 after = record.fore + *cents;
    // An addition checks both the amount and the resulting balance: with a balance of 900.00
    // (90000), adding 150.00 gives 105000 > 99900 and is refused.
    if (*cents < -MaxField || *cents > MaxField || after < -MaxAmount || after > MaxAmount)
        return EditOutcome::refuse(tooMuch);
    return EditOutcome::send(AccCodec::addDepositCommand(index, *cents));
}

std::optional<qint64> cumulativeCorrection(const QString &input)
{
    // Text that is no number counts as 0 and is accepted; the range is 0-999900 hundredths, that
    // is 0-9999.00.
    const qint64 cents = ExtCodec::centsOf(input).value_or(0);
    if (cents < 0 || cents > 999900)
        return std::nullopt;
    return cents;
}

QString cumulativeRefusal()
{
    return QStringLiteral("输入错误，请重新输入！");
}

} // namespace AccEdit
