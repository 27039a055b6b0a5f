/*
 * Builds the input requests for the quick grade and wake-up settings and turns the operator's
 * entry into a command or a refusal. Each outcome trims the entry, splits it at "-" into a
 * flexible number and a value, checks the value before looking the number up, and sends the
 * codec's command for the found physical number.
 */
#include "params/extensions/ExtQuickSettings.h"

#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/extensions/ExtCodec.h"

namespace ExtQuick {

namespace {

EditRequest request(const char16_t *caption, const char16_t *prompt, const char16_t *note)
{
    EditRequest r;
    r.kind = EditRequest::Kind::Input;
    r.caption = QString::fromUtf16(caption);
    r.prompt = QString::fromUtf16(prompt);
    r.note = QString::fromUtf16(note);
    return r;
}

bool isDigits(QStringView text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Empty text fails, so a missing value is refused.
    return !text.isEmpty();
}

} // namespace

EditRequest gradeRequest()
{
    return request(u"分机等级快速设定", u"请输入分机和等级", u"例如，要设8025的等级为3，输入8025-3");
}

EditOutcome gradeOutcome(const QString &input, const ExtensionDirectory &directory)
{
    if (input.trimmed().isEmpty())
        return EditOutcome::nothing();
    const auto [number, value] = SplitTwo(input.trimmed(), QStringLiteral("-"));
    const auto grade = Num::dec(value.trimmed());
    // e.g. "8025-3" passes; "8025-0" or "8025-x" are refused before any lookup.
    if (!grade || *grade < 1 || *grade > 7)
        return EditOutcome::refuse(QStringLiteral("等级输入错误，请重新输入！"));
    const int p = directory.findByFlexible(number.trimmed());
    if (p < 0)
        return EditOutcome::refuse(QStringLiteral("分机号码输入错误！"));
    return EditOutcome::send(ExtCodec::byteCommand(3, p, int(*grade)));
}

EditRequest wakeUpRequest()
{
    return request(u"分机叫醒快速设定", u"请输入分机和叫醒时间", u"例如，要设8025的叫醒时间为点6点30分，输入8025-0630");
}

EditOutcome wakeUpOutcome(const QString &input, const ExtensionDirectory &directory)
{
    if (input.trimmed().isEmpty())
        return EditOutcome::nothing();
    const EditOutcome wrong = EditOutcome::refuse(QStringLiteral("叫醒时间输入错误，请重新输入！"));
    const auto [number, value] = SplitTwo(input.trimmed(), QStringLiteral("-"));
    const QString time = value.trimmed();
    // e.g. "0630" passes; "630" or "06:30" do not.
    if (number.trimmed().isEmpty() || time.size() != 4 || !isDigits(time))
        return wrong;
    const int hour = time.left(2).toInt();
    const int minute = time.mid(2, 2).toInt();
    if (hour > 23 || minute > 59)
        return wrong;
    const int p = directory.findByFlexible(number.trimmed());
    // An unknown extension gets the same message as a bad time.
    if (p < 0)
        return wrong;
    // e.g. "8025-0630" sends hour 6, minute 30 and one attempt.
    return EditOutcome::send(ExtCodec::wakeUpCommand(p, hour, minute, 1));
}

} // namespace ExtQuick
