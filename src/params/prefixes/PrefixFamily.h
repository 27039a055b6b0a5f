#pragma once

#include "params/prefixes/PrefixLedger.h"
#include "params/prefixes/PrefixLists.h"

#include <QObject>
#include <QString>

#include <optional>

class CommandSink;
class MessageRouter;
class WriteLedger;

// The prefix family: the eight lists, the message handlers and the operator's actions of
// the page "字头管理", without any window.
//
// Every action that sends a command or empties a class asks the permission gate for
// right 65 first; a refusal shows the gate's message and ends it. The four buttons end
// silently while the link is down; adds and deletes are handed to the link regardless.
// The lists change only when the exchange answers ("52", "54", "51"), except that a
// read empties the class first, so that the answer rebuilds it.
class PrefixFamily : public QObject
{
    Q_OBJECT
public:
    explicit PrefixFamily(QObject *parent = nullptr);

    PrefixLists *lists() { return &m_lists; }
    const PrefixLists *lists() const { return &m_lists; }

    // Where commands go (not owned; nullptr sends nothing).
    void setCommandSink(CommandSink *sink) { m_sink = sink; }
    // The write ledger (not owned): adds and deletes are registered in it and settled by
    // the exchange's "52" and "54".
    void setLedger(WriteLedger *ledger);
    // Registers the handlers of messages 0x51, 0x52 and 0x54.
    void registerHandlers(MessageRouter &router);

    // LoadHeadNumbers at start-up; false when a table could not be read (the classes
    // that could are loaded).
    bool load() { return m_lists.LoadHeadNumbers(); }

    // Enter in EditAddHead: true when a command was sent (the edit box is then emptied).
    bool addNumber(int cls, const QString &typed, int selectedLine);
    // Double-click on a list line.
    void deleteLine(int cls, int line);
    // A click on a list line: for a position line of class 6, the number the edit box
    // takes (it can then be changed and sent again); nullopt otherwise.
    std::optional<QString> numberForEdit(int cls, int line) const;

    // "清除当前字头" / "清除全部字头": asks, then "54*cc*FF" / "54*FF*FF".
    void clearClass(int cls);
    void clearAll();
    // "提取当前字头" / "提取全部字头": empties locally, then "51*cc*FF" / "51*FF*FF".
    void rereadClass(int cls);
    void rereadAll();

private:
    bool allowed() const;
    bool linkUp() const;
    void send(const QString &command);
    void reread(int cls, const QString &command);

    PrefixLists m_lists;
    PrefixLedger m_ledgerSource;
    WriteLedger *m_ledger = nullptr;
    CommandSink *m_sink = nullptr;
};
