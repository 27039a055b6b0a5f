#pragma once

#include "params/night/NightLedger.h"
#include "params/night/NightModel.h"

#include <QObject>

class CommandSink;
class MessageRouter;
class WriteLedger;

// The night-service family: the array and grid model, the message handlers and the
// operator's actions of the page "夜服时段", without any window.
//
// Every action asks the permission gate for right 67 first; a refusal shows the gate's
// message and ends it. Both actions end silently while the link is down. An edit only
// sends commands; the copies change when the exchange answers with "17".
class NightFamily : public QObject
{
    Q_OBJECT
public:
    explicit NightFamily(QObject *parent = nullptr);

    NightModel *model() { return &m_model; }
    const NightModel *model() const { return &m_model; }

    // Where commands go (not owned; nullptr sends nothing).
    void setCommandSink(CommandSink *sink) { m_sink = sink; }
    // The write ledger (not owned): the family's commands are registered in it, the grid
    // takes its marks from it and every time decoded is reported to it.
    void setLedger(WriteLedger *ledger);
    // Registers the handlers of messages 0x17 and 0x18 (one call per time, as the
    // dispatcher cuts "18").
    void registerHandlers(MessageRouter &router);

    // LoadAutoTimes at start-up.
    bool load() { return m_model.LoadAutoTimes(); }

    // Double-click or Enter on a cell of grid row 1-12: the begin and end columns ask for
    // a time and send it.
    void editCell(int gridRow, int column);
    // "参数提取": "18*FF".
    void readAll();

private:
    bool allowed() const;
    bool linkUp() const;
    void send(const QString &command);

    NightModel m_model;
    NightLedger m_ledgerSource;
    WriteLedger *m_ledger = nullptr;
    CommandSink *m_sink = nullptr;
};
