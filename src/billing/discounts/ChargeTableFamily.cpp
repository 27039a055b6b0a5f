#include "billing/discounts/ChargeTableFamily.h"

#include "billing/discounts/ChargeEdit.h"
#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "operators/Operators.h"
#include "link/LinkTypes.h"

ChargeTableFamily::ChargeTableFamily(const ChargeLayout::Layout &layout, QObject *parent)
    : QObject(parent), m_model(layout), m_pacer(layout.bulkIntervalMs)
{
}

void ChargeTableFamily::setCommandSink(CommandSink *sink)
{
    m_sink = sink;
    m_pacer.setSink(sink);
}

void ChargeTableFamily::registerHandlers(MessageRouter &router)
{
    for (const int code : layout().messageCodes)
        router.setDecoder(code, [this](int subCode, const QString &item) { return m_model.apply(subCode, item); });
}

bool ChargeTableFamily::load()
{
    return m_model.load();
}

bool ChargeTableFamily::allowed() const
{
    if (HasRight(layout().right))
        return true;
    ShowNoRight();
    return false;
}

bool ChargeTableFamily::linkUp() const
{
    return m_sink && m_sink->isLinkUp();
}

void ChargeTableFamily::readAll()
{
    if (!allowed() || !linkUp())
        return;
    m_sink->sendCommand(QString::fromLatin1(layout().readCommand));
}

void ChargeTableFamily::editCell(int row, int column, bool everyRow)
{
    if (!allowed() || !linkUp())
        return;
    if (row < 0 || row >= layout().rows)
        return;
    const QString held = m_model.held(row, column);
    const ChargeEdit::Request request = ChargeEdit::requestFor(layout(), column, held);
    QString input;
    switch (request.kind) {
    case ChargeEdit::Request::Kind::None:
        return;
    case ChargeEdit::Request::Kind::Immediate:
        break;
    case ChargeEdit::Request::Kind::Input:
        input = request.initial;
        if (!InputText(QString(), request.prompt, request.note, input))
            return;
        break;
    }
    // The link may have gone while the operator typed.
    if (!linkUp())
        return;
    const EditOutcome outcome = ChargeEdit::outcomeFor(layout(), column, row, held, input, everyRow);
    if (outcome.refuses()) {
        ShowMessage(outcome.message, outcome.caption.isEmpty() ? AppInfo::title() : outcome.caption, outcome.icon);
        return;
    }
    // A single value waits behind a bulk write that is still going out.
    if (outcome.commands.size() == 1 && !m_pacer.isRunning())
        m_sink->sendCommand(outcome.command());
    else
        m_pacer.start(outcome.commands);
}
