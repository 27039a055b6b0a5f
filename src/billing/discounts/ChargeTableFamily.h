#pragma once

#include "billing/discounts/ChargeTableModel.h"
#include "billing/discounts/PacedCommands.h"
#include "core/AwaitedWrites.h"

#include <QObject>

class CommandSink;
class MessageRouter;

// A family of the charging set-up kept by the exchange and edited one value at a time:
// the discount periods ("折价时段", right 68, messages 77 and 78) or the deposit grades
// ("押金策略", right 66, message 82). The model holds the table, memory and grid copies;
// this class adds the message handlers and the operator's actions, without any window.
//
// Every action asks the gate for the layout's right first; a refusal shows the gate's
// message and ends it. Nothing is sent while the link is down. A value written to every
// row goes out paced by the family's timer (100 ms or 50 ms between commands).
//
// Each write the exchange confirms (its answer, "78" or "82", carries the value written
// within the answer time) leaves one operation-log row: kind the page's right, the row's
// index, a text naming the row, the column and the new value. Values the exchange reports
// without such a write (a read, a change made at the exchange) leave none.
class ChargeTableFamily : public QObject
{
    Q_OBJECT
public:
    explicit ChargeTableFamily(const ChargeLayout::Layout &layout, QObject *parent = nullptr);

    ChargeTableModel *model() { return &m_model; }
    const ChargeTableModel *model() const { return &m_model; }
    const ChargeLayout::Layout &layout() const { return m_model.layout(); }
    PacedCommands *pacer() { return &m_pacer; }

    void setCommandSink(CommandSink *sink);
    void registerHandlers(MessageRouter &router);
    // Loads the table at start-up.
    bool load();

    // "参数提取": "76*FF" or "80*FF".
    void readAll();
    // Double-click or Enter on a cell; everyRow: "批量设置"/"全部设置" is ticked.
    void editCell(int row, int column, bool everyRow);
    // One step of the bulk write's timer.
    void tick() { m_pacer.tick(); }

    // The writes sent and not yet confirmed (tests set its clock).
    AwaitedWrites &awaitedWrites() { return m_awaited; }

    // The log text of a confirmed write of the row and grid column:
    // "设置折价时段2(3)的国内折价2=>80%", "设置押金策略5的第1押金的升级=>3".
    QString writeLogText(int row, int column) const;

private:
    bool allowed() const;
    bool linkUp() const;
    Decode decodeAnswer(int subCode, const QString &item);

    ChargeTableModel m_model;
    AwaitedWrites m_awaited;
    PacedCommands m_pacer;
    CommandSink *m_sink = nullptr;
};
