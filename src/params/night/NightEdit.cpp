/*
 * Turns a night-service cell edit into an input prompt and then into an EditOutcome. requestFor
 * builds the dialog's texts with the cell's time as the starting input. outcomeFor parses the
 * typed text and yields nothing, a refusal, one set command, or the two clear commands.
 */
#include "params/night/NightEdit.h"

#include "core/AppInfo.h"
#include "core/PeriodText.h"
#include "params/night/NightModel.h"

namespace NightEdit {

Request requestFor(int column, const QString &shown)
{
    return Request{QStringLiteral("请输入") + NightModel::columnTitle(column),
                   QStringLiteral("(时间格式为时时分分HHMM)清除直接空格回车"), PeriodText::hhmmFromTimeText(shown)};
}

EditOutcome outcomeFor(int period, int column, const QString &input)
{
    // Any period outside 0-11 or any other column yields no commands and no message.
    if (period < 0 || period >= NightCodec::PeriodCount
        || (column != NightModel::BeginColumn && column != NightModel::EndColumn))
        return EditOutcome::nothing();
    const PeriodText::Entry typed = PeriodText::parseHhmm(input);
    switch (typed.kind) {
    case PeriodText::EntryKind::Empty:
        // A period is cleared as a whole, whichever of its times was chosen.
        return EditOutcome::sendAll({NightCodec::clearCommand(NightCodec::Begin, period),
                                     NightCodec::clearCommand(NightCodec::End, period)});
    case PeriodText::EntryKind::NotNumber:
        return EditOutcome::nothing();
    case PeriodText::EntryKind::BadTime:
        // The refusal's caption is the application title.
        return EditOutcome::refuse(QStringLiteral("时间格式输入错误，请重新输入！"), Prompter::Icon::Warning,
                                   AppInfo::title());
    case PeriodText::EntryKind::Valid:
        break;
    }
    // For example, period 2 in the begin column with "0830" sends "17*01*0002*081E".
    const int which = column == NightModel::BeginColumn ? NightCodec::Begin : NightCodec::End;
    return EditOutcome::send(NightCodec::setCommand(which, period, typed.hour, typed.minute));
}

} // namespace NightEdit
