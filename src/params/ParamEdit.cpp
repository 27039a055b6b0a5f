/*
 * Carries out one cell edit in three stages. runEdit asks the operator what the EditRequest asks,
 * and stops with EditOutcome::nothing() on None, No or Cancel. It then hands the answer to the
 * caller's rule. applyOutcome shows any refusal and forwards the rule's commands to the sink.
 */
#include "params/ParamEdit.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "link/LinkTypes.h"

EditOutcome runEdit(const EditRequest &request, const std::function<EditOutcome(const QString &input)> &outcomeFor,
                    CommandSink *sink)
{
    QString input;
    switch (request.kind) {
    case EditRequest::Kind::None:
        return EditOutcome::nothing();
    case EditRequest::Kind::Immediate:
        break;
    case EditRequest::Kind::Question:
        if (!AskYesNo(request.question, AppInfo::title(), Prompter::Icon::Warning))
            return EditOutcome::nothing();
        break;
    case EditRequest::Kind::Input:
        // Input starts from the request's initial text, and InputText edits it in place, so the
        // rule receives exactly what the operator confirmed.
        input = request.initial;
        if (!InputText(request.caption, request.prompt, request.note, input))
            return EditOutcome::nothing();
        break;
    }
    return applyOutcome(outcomeFor(input), sink);
}

EditOutcome applyOutcome(const EditOutcome &outcome, CommandSink *sink)
{
    if (outcome.refuses())
        ShowMessage(outcome.message, outcome.caption.isEmpty() ? AppInfo::title() : outcome.caption, outcome.icon);
    if (sink) {
        for (const QString &command : outcome.commands)
            sink->sendCommand(command);
    }
    return outcome;
}
