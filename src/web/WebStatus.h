#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>

// What the page "系统状态" and /api/status show, kept as a snapshot that the window's thread
// writes (whenever the link, the store or a notice changes) and the web view's threads read:
// the web view never asks the window's objects anything itself.
//
// Features beyond the core (backups, the central store, ...) add a section of their own
// with setSection(); a section that was never set is not shown.
class WebStatus
{
public:
    struct Line
    {
        QString label;
        QString text;
        int level = 0; // 0 normal, 1 warning, 2 critical
    };
    struct Section
    {
        QString key;   // "link", "store", "backup", "central", ...
        QString title; // the Chinese heading
        QList<Line> lines;
    };
    struct Snapshot
    {
        QString version;
        QDateTime since;          // when the program started
        QList<Section> sections;  // in the order they were first set
    };

    void setVersion(const QString &version, const QDateTime &since);
    // Sets or replaces one section.
    void setSection(const Section &section);
    void removeSection(const QString &key);
    Snapshot snapshot() const;

private:
    mutable QMutex m_mutex;
    Snapshot m_snapshot;
};
