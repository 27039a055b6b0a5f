#pragma once

#include "central/CentralSettings.h"
#include "central/CentralStatus.h"

#include <QObject>
#include <QString>

#include <memory>

class CentralConnection;
class ReadOnlyConnection;
class QTimer;

// The shipper: runs CentralShipping::shipOnce() again and again on a thread of its own, with
// its own connections (Bill.db read-only beside the writer, never holding it up; the
// central PostgreSQL).
//
// While changes wait it ships them a transaction of up to 1,000 at a time, one after the
// other (a week's backlog goes at full speed). Once caught up it looks at the local log
// every second, and at once (after a short gathering pause) when wake() says the writer
// committed something. A failure of any kind (server refused or gone, network cut,
// settings, the site taken by another PC) closes the central connection and retries after
// 1 s, then 2, 4, ... up to 60 s, with the reason in the status.
//
// Made on the owner's thread and moved to the shipping thread; begin() and end() run there
// (queued, end() blocking), everything else follows from its timers.
class CentralShipper : public QObject
{
    Q_OBJECT
public:
    CentralShipper(const CentralSettings &settings, const QString &billPath);
    ~CentralShipper() override;

    static constexpr int FirstRetryMs = 1000;
    static constexpr int LastRetryMs = 60000;
    static constexpr int IdlePollMs = 1000;
    static constexpr int GatherMs = 200;

    // The pause before the next attempt after `failures` failures in a row (1 s, 2 s, ...,
    // 60 s).
    static int retryDelayMs(int failures);

public Q_SLOTS:
    void begin();
    void wake();
    void end();

Q_SIGNALS:
    void statusChanged(const CentralStatus &status);
    // The local change log `logId` is in the central store up to `position`.
    void shipped(const QString &logId, qint64 position);

private:
    void cycle();
    void pollLocal();
    void fail(const QString &reason);
    void setStatus(const CentralStatus &status);
    void scheduleCycle(int ms);
    bool openLocal(QString *error);
    qint64 localWaiting();

    CentralSettings m_settings;
    QString m_billPath;
    std::unique_ptr<CentralConnection> m_pg;
    std::unique_ptr<ReadOnlyConnection> m_bill;
    QTimer *m_next = nullptr; // the next cycle (single shot)
    QTimer *m_poll = nullptr; // the look at the local log while idle
    QTimer *m_gather = nullptr; // the look after the writer committed (single shot)
    int m_failures = 0;
    bool m_retrying = false;  // waiting out a pause after a failure
    bool m_ended = false;
    QString m_logId;          // the position known from the last step
    qint64 m_position = -1;
    CentralStatus m_status;
};
