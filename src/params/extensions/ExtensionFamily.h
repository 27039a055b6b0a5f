#pragma once

#include "params/extensions/ExtensionModel.h"

#include <QObject>
#include <QString>

class CommandSink;
class MessageRouter;
class SysParaModel;

// The extension family: the extension array and grid model, the message handlers and the
// operator's actions of the page "分机参数", without any window.
//
// Every action asks the permission gate for right 62 first; a refusal shows the gate's
// message and ends it. The read of all settings ends silently while the link is down;
// edits are handed to the link regardless (the link decides what happens to them).
class ExtensionFamily : public QObject
{
    Q_OBJECT
public:
    explicit ExtensionFamily(QObject *parent = nullptr);

    ExtensionModel *model() { return &m_model; }
    const ExtensionModel *model() const { return &m_model; }

    // Where commands go (not owned; nullptr sends nothing).
    void setCommandSink(CommandSink *sink) { m_sink = sink; }
    // Registers the handlers of messages 0x21 (one call per item, as the dispatcher cuts
    // them) and 0x22 (the dispatcher cuts field 51 into its block of eight).
    void registerHandlers(MessageRouter &router);
    // The system parameters give the number of equipped extensions (read at load) and the
    // length of flexible numbers (read at each edit). Not owned.
    void setSystemParameters(const SysParaModel *system) { m_system = system; }

    // Loads the records at start-up, after the system parameters.
    bool load();

    // "20*FF*FFFF*FFFF": the exchange answers with every setting of every extension.
    void readAll();
    // Double-click or Enter on a cell: edits that setting of that extension.
    void editCell(int physical, const QString &key);

private:
    bool allowed() const;
    void send(const QString &command);
    int flexibleLength() const;

    ExtensionModel m_model;
    CommandSink *m_sink = nullptr;
    const SysParaModel *m_system = nullptr;
};
