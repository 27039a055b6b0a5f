#pragma once

#include "monitor/WakeRecordModel.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class ExtensionModel;

// The exchange's reports of wake-up calls (code "81"): sub-code 1 answered, 2 not
// answered, any other sub-code is ignored; the text is the extension index (4 hex
// digits), the hour and the minute of the wake-up time (2 hex digits each).
//
// For each report of an equipped extension: the extension's remaining attempts go down by
// one in the PC's copy (its last attempt clears the wake-up, an unlimited "FF" stays;
// nothing is sent to the exchange), then a WakeRecord row is added (CsTime now,
// CsWakeType the outcome, CsIndex the index in decimal, CsCode the extension's number,
// CsWakeTime "6:30" or empty when the time cannot be read, CsInfo "叫醒"), the list
// shows it and recorded() asks for the window. A row that cannot be stored is reported
// on stderr; the count-down has happened all the same.
class WakeUpRecorder : public QObject
{
    Q_OBJECT
public:
    explicit WakeUpRecorder(QObject *parent = nullptr);

    void setExtensions(ExtensionModel *extensions) { m_extensions = extensions; }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // One "81" message as the dispatcher hands it over.
    void handle(int subCode, const QString &text);

    // "H:M" in decimal without leading zeros from the hour and minute of the text
    // (positions 5-8); empty when they are not hexadecimal or not a time of day.
    static QString wakeTimeText(const QString &text);

    // Today's list (read again by reloadList, e.g. after midnight).
    WakeRecordModel *model() { return &m_model; }
    bool reloadList();

Q_SIGNALS:
    // A report was handled: the window comes to the front.
    void recorded(int physical, int outcome);
    // A wake-up that was not answered used the extension's last attempt.
    void lastAttemptFailed(int physical);

private:
    ExtensionModel *m_extensions = nullptr;
    std::function<QDateTime()> m_clock;
    WakeRecordModel m_model;
};
