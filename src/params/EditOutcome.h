#pragma once

#include "core/Prompter.h"

#include <QString>
#include <QStringList>

// What an operator's edit of one parameter comes to: commands for the exchange (usually
// one), a message that explains why nothing is sent, or nothing at all (cancelled, or an
// input that the edit ignores). The edit rules are pure functions that return this, so
// that they can be tested without windows; the caller shows the message or sends the
// commands, in order.
struct EditOutcome
{
    QStringList commands; // composed with "*" between the fields
    QString message;      // shown in a box with an OK button
    Prompter::Icon icon = Prompter::Icon::Warning;
    QString caption;      // the box's caption; empty for the program's title

    static EditOutcome send(const QString &command) { return {QStringList{command}, QString(), Prompter::Icon::None, QString()}; }
    static EditOutcome sendAll(const QStringList &commands) { return {commands, QString(), Prompter::Icon::None, QString()}; }
    static EditOutcome refuse(const QString &message, Prompter::Icon icon = Prompter::Icon::Warning,
                              const QString &caption = QString())
    {
        return {QStringList(), message, icon, caption};
    }
    static EditOutcome nothing() { return {}; }

    bool sends() const { return !commands.isEmpty(); }
    bool refuses() const { return !message.isEmpty(); }
    bool isNothing() const { return commands.isEmpty() && message.isEmpty(); }
    // The first command, empty when none.
    QString command() const { return commands.value(0); }
};
