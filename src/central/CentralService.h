#pragma once

#include "central/CentralSettings.h"
#include "central/CentralStatus.h"
#include "core/ProgramPaths.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class BillWriter;
class CentralShipper;
class KelvanSettings;
class NoticeBoard;
class QThread;

// Shipping to the group's central store while the program runs, on the window's thread:
// reads [Central], has the Bill.db writer make or drop the change log (a job: Bill.db is
// written only there), runs the shipper on its thread, trims the log behind it, and shows
// the state in the notice area (under "central") and on stderr, one line per change of
// state.
//
// start() once the writer runs and before the link opens (so that no record is stored
// before the log exists); stop() before the writer stops. reload() after [Central] changed.
class CentralService : public QObject
{
    Q_OBJECT
public:
    CentralService(const ProgramPaths &paths, KelvanSettings *settings, NoticeBoard *notices, BillWriter *writer,
                   QObject *parent = nullptr);
    ~CentralService() override;

    void start();
    void stop();
    void reload();

    CentralSettings settings() const { return m_config; }
    CentralStatus status() const { return m_status; }
    // Whether the change log is in place and the shipper runs.
    bool shipping() const { return m_shipper != nullptr; }

    static QString noticeKey() { return QStringLiteral("central"); }

    // Trimming the shipped part of the log: after this many shipped changes, or this long
    // after the last trim, whichever comes first.
    static constexpr qint64 TrimEvery = 5000;
    static constexpr int TrimAfterMs = 10000;

Q_SIGNALS:
    void statusChanged(const CentralStatus &status);
    // The change log was made or dropped (a writer job finished): for tests and the page.
    void logReady(bool installed);

private:
    void apply();
    void startShipper();
    void stopShipper();
    void setStatus(const CentralStatus &status);
    void onShipped(const QString &logId, qint64 position);

    ProgramPaths m_paths;
    KelvanSettings *m_settings = nullptr;
    NoticeBoard *m_notices = nullptr;
    BillWriter *m_writer = nullptr;
    CentralSettings m_config;
    CentralStatus m_status;
    QThread *m_thread = nullptr;
    CentralShipper *m_shipper = nullptr;
    bool m_started = false;
    quint64 m_generation = 0; // changes with every apply(): late job results are dropped

    bool m_trimPending = false;
    qint64 m_trimmedTo = 0;
    QString m_trimmedLog;
    QElapsedTimer m_sinceTrim;
};
