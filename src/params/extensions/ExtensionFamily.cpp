#include "params/extensions/ExtensionFamily.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "core/Operators.h"
#include "link/LinkTypes.h"
#include "params/ParamRights.h"
#include "params/extensions/ExtEdit.h"
#include "params/system/SysParaModel.h"

ExtensionFamily::ExtensionFamily(QObject *parent)
    : QObject(parent)
{
}

void ExtensionFamily::registerHandlers(MessageRouter &router)
{
    const MessageHandler decode = [this](int field, const QString &item) { m_model.decode(field, item); };
    router.setHandler(0x21, decode);
    router.setHandler(0x22, decode);
}

bool ExtensionFamily::load()
{
    return m_model.load(m_system ? m_system->extensionCount() : Ext::Records);
}

bool ExtensionFamily::allowed() const
{
    if (HasRight(ParamRights::Extensions))
        return true;
    ShowNoRight();
    return false;
}

void ExtensionFamily::send(const QString &command)
{
    if (m_sink)
        m_sink->sendCommand(command);
}

int ExtensionFamily::flexibleLength() const
{
    return m_system ? m_system->flexibleLength() : 7;
}

void ExtensionFamily::readAll()
{
    if (!allowed() || !m_sink || !m_sink->isLinkUp())
        return;
    send(ExtCodec::readAllCommand());
}

void ExtensionFamily::editCell(int physical, const QString &key)
{
    if (!allowed())
        return;
    if (physical < 0 || physical >= m_model.equipped())
        return;
    const ExtRecord &record = m_model.record(physical);
    const ExtEdit::Request request = ExtEdit::requestFor(key, record, flexibleLength());
    QString input;
    switch (request.kind) {
    case ExtEdit::Request::Kind::None:
        return;
    case ExtEdit::Request::Kind::Immediate:
        break;
    case ExtEdit::Request::Kind::Question:
        if (!AskYesNo(request.question, AppInfo::title(), Prompter::Icon::Warning))
            return;
        break;
    case ExtEdit::Request::Kind::Input:
        input = request.initial;
        if (!InputText(QString(), request.prompt, request.note, input))
            return;
        break;
    }
    const EditOutcome outcome = ExtEdit::outcomeFor(key, physical, record, input, m_model, flexibleLength());
    if (outcome.refuses())
        ShowMessage(outcome.message, outcome.caption.isEmpty() ? AppInfo::title() : outcome.caption, outcome.icon);
    for (const QString &command : outcome.commands)
        send(command);
}
