/*
 * Runs the night-service page's actions. Messages 0x17 and 0x18 are both decoded by the model's
 * DecodeAutoTime. editCell asks for a time and sends the commands NightEdit decides on, and
 * readAll requests every time. Each action checks the right before the link. Without a sink,
 * nothing is sent.
 */
#include "params/night/NightFamily.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "operators/Operators.h"
#include "link/LinkTypes.h"
#include "params/ParamRights.h"
#include "params/night/NightEdit.h"

NightFamily::NightFamily(QObject *parent)
    : QObject(parent)
{
}

void NightFamily::registerHandlers(MessageRouter &router)
{
    // One decoder serves both message codes, since each call carries a single time.
    const MessageDecoder decode = [this](int which, const QString &text) { return m_model.DecodeAutoTime(which, text); };
    router.setDecoder(0x17, decode);
    router.setDecoder(0x18, decode);
}

bool NightFamily::allowed() const
{
    if (HasRight(ParamRights::NightService))
        return true;
    ShowNoRight();
    return false;
}

bool NightFamily::linkUp() const
{
    return m_sink && m_sink->isLinkUp();
}

void NightFamily::send(const QString &command)
{
    if (m_sink)
        m_sink->sendCommand(command);
}

void NightFamily::editCell(int gridRow, int column)
{
    if (!allowed())
        return;
    // A negative period means the grid row is not one of the twelve periods.
    const int period = NightModel::periodOfGridRow(gridRow);
    if (period < 0 || !linkUp())
        return;
    if (column != NightModel::BeginColumn && column != NightModel::EndColumn)
        return;
    const NightEdit::Request request = NightEdit::requestFor(column, m_model.time(period, column));
    QString input = request.initial;
    // A false return means the operator cancelled, so nothing is sent.
    if (!InputText(QString(), request.prompt, request.note, input))
        return;
    const EditOutcome outcome = NightEdit::outcomeFor(period, column, input);
    if (outcome.refuses())
        ShowMessage(outcome.message, outcome.caption.isEmpty() ? AppInfo::title() : outcome.caption, outcome.icon);
    for (const QString &command : outcome.commands)
        send(command);
}

void NightFamily::readAll()
{
    if (!allowed() || !linkUp())
        return;
    send(NightCodec::readAllCommand());
}
