/*
 * Turns a shipping result into one of the status kinds and the operator's text for it.
 */
#include "central/CentralStatus.h"

#include "central/CentralTexts.h"

QString CentralStatus::text() const
{
    switch (kind) {
    case Off:
        return CentralTexts::off();
    case Connecting:
        return CentralTexts::connecting();
    case Ok:
        return CentralTexts::ok();
    case Behind:
        return CentralTexts::behind(waiting);
    case Unreachable:
        return CentralTexts::unreachable(reason);
    }
    return QString();
}

CentralStatus CentralStatus::afterShipping(const CentralStatus &previous, qint64 waiting)
{
    CentralStatus s;
    s.waiting = waiting;
    // Ok stays Ok under the threshold, but Behind needs waiting to reach zero. For example, with
    // 500 waiting, Ok stays Ok and Behind stays Behind.
    if (waiting <= 0 || (previous.kind == Ok && waiting < BehindThreshold))
        s.kind = Ok;
    else
        s.kind = Behind;
    return s;
}

CentralStatus CentralStatus::unreachable(const QString &reason, qint64 waiting)
{
    CentralStatus s;
    s.kind = Unreachable;
    s.reason = reason;
    s.waiting = waiting;
    return s;
}
