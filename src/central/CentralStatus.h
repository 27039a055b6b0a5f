#pragma once

#include <QMetaType>
#include <QString>

// How shipping to the central store stands, as the status bar, the notice area, the page
// and stderr show it.
struct CentralStatus
{
    enum Kind {
        Off,         // not configured
        Connecting,  // configured, nothing known yet
        Ok,          // everything committed locally is in the central store (or nearly)
        Behind,      // waiting changes: a backlog being caught up
        Unreachable, // cannot ship: reason says why (server, settings, refusal)
    };

    // A backlog this large or larger turns Ok into Behind; smaller ones go within a
    // transaction and would only make the state flicker.
    static constexpr qint64 BehindThreshold = 1000;

    Kind kind = Off;
    qint64 waiting = 0; // changes not yet shipped, as far as known
    QString reason;

    QString text() const;
    // The state proper: kind and reason (the count may change within a state).
    bool sameState(const CentralStatus &other) const { return kind == other.kind && reason == other.reason; }

    // After a successful step with `waiting` changes left.
    static CentralStatus afterShipping(const CentralStatus &previous, qint64 waiting);
    static CentralStatus unreachable(const QString &reason, qint64 waiting);
};

Q_DECLARE_METATYPE(CentralStatus)
