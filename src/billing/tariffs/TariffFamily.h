#pragma once

#include "billing/tariffs/TariffModel.h"
#include "core/AwaitedWrites.h"
#include "link/LinkTypes.h"

#include <QObject>
#include <QString>
#include <QVariant>

class CommandSink;
class MessageRouter;

// The tariff table "本机费率": PabxFee, its grid model and the operator's actions, without
// any window.
//
// Messages 72 (the exchange holds this record) and 74 (the exchange deleted it) are
// handled whenever they arrive, whatever page is shown: the table first, then the grid's
// rows are read again. An answer that carries what "费率下传" sent within the answer time
// confirms that write and leaves one operation-log row (kind 76); reports of a read leave
// none. Every action asks the gate for right 76 first; a refusal shows
// the gate's message and ends it. Reading and writing need the link; without it they
// send nothing. A database error shows "操作出现异常！" and changes nothing.
class TariffFamily : public QObject
{
    Q_OBJECT
public:
    explicit TariffFamily(QObject *parent = nullptr);

    TariffModel *model() { return &m_model; }
    const TariffModel *model() const { return &m_model; }

    void setCommandSink(CommandSink *sink) { m_sink = sink; }
    // Registers the handlers of messages 72 and 74 (the dispatcher passes the message
    // code as the sub-code).
    void registerHandlers(MessageRouter &router);
    // Reads the table into the grid model.
    bool load();

    // One message's record (code 0x72 or 0x74, the text from its seventh character on).
    // Rejected when TariffCodec::decode refuses the record (nothing changes); Ignored when
    // a deletion finds no row waiting for it or the table refuses.
    Decode handleRecord(int code, const QString &text);

    // "费率提取": every row to state 3, then "70*00*FF" when the link is up.
    void readAll();
    // "费率下传": "72" for rows in state 1 and 3, "74" for rows in state 2. Rows that cannot
    // be sent are named to the operator, each with the reason, after the others went out.
    void writeAll();
    // The writes sent and not yet confirmed (tests set its clock).
    AwaitedWrites &awaitedWrites() { return m_awaited; }
    // "增加", "编辑" (from the grid's current column), "保存", "取消".
    void add();
    void edit(int row, int column);
    void save();
    void cancel();
    // "删除" of a grid row.
    void remove(int row);
    // The pop-up "取消操作": back to state 0.
    void undo(int row);
    // A value typed into a grid cell. True when the row now holds it.
    bool setField(int row, int column, const QVariant &value);

private:
    bool allowed() const;
    bool linkUp() const;
    void send(const QString &command);
    void failed();
    TariffRow storedRow(int row) const;

    TariffModel m_model;
    CommandSink *m_sink = nullptr;
    AwaitedWrites m_awaited;
};
