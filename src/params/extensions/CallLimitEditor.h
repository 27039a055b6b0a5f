#pragma once

#include "params/EditOutcome.h"

#include <QObject>
#include <QStringList>

class CommandSink;
class ExtensionModel;

// The logic of the call-limit dialog "通话限时" for one extension: the eight slots as the
// dialog shows them, and the operator's changes, each sent as a command 22 after the
// permission gate (right 62). The slots change when the exchange answers: changed() tells
// the dialog to show them again.
class CallLimitEditor : public QObject
{
    Q_OBJECT
public:
    // model and sink are not owned; sink nullptr sends nothing.
    CallLimitEditor(const ExtensionModel &model, int physical, CommandSink *sink, QObject *parent = nullptr);

    int physical() const { return m_physical; }
    // "内线" … "呼入".
    static QStringList headers();
    // The eight limits in minutes, in decimal, from the extension's record.
    QStringList cells() const;

    // Double-click on slot 0-7: asks "请输入通话限时" prefilled with the cell; OK sends the
    // entry held within 0-255, Cancel nothing.
    EditOutcome editSlot(int slot);
    // "全设" and "全清".
    EditOutcome setAll();
    EditOutcome clearAll();

Q_SIGNALS:
    // The extension's record changed (the exchange answered): show the cells again.
    void changed();

private:
    EditOutcome run(const std::function<EditOutcome()> &step);

    const ExtensionModel &m_model;
    int m_physical;
    CommandSink *m_sink;
};
