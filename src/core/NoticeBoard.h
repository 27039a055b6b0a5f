#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// What needs the operator's eye, for the one notice area of the status bar. Each feature
// posts its notice under a key of its own and withdraws it when the cause is gone; the area
// shows the most urgent one and lists them all on a click. Features never add status
// panels of their own.
//
// Lives on the window's thread (in AppCore); code on other threads posts through a queued
// call (QMetaObject::invokeMethod) or a signal.
class NoticeBoard : public QObject
{
    Q_OBJECT
public:
    enum class Level { Info, Warning, Critical };

    // Where a feature's notices rank, highest first. New features take a rank here.
    enum Rank {
        StoreRank = 100,       // call records cannot be stored
        UnconfirmedRank = 80,  // writes the exchange has not confirmed or refused
        BackupRank = 60,       // backups failing or overdue
        CentralRank = 50,      // the group's central store
        DiskRank = 40,         // disk space, database log size
        WebRank = 30,          // the web view could not start
        InfoRank = 10,
    };

    struct Notice
    {
        QString key;
        int rank = 0;
        Level level = Level::Info;
        QString text;   // one line, for the status bar
        QString detail; // more, for the list
        QDateTime since;
    };

    explicit NoticeBoard(QObject *parent = nullptr);

    // Posts or replaces the notice under key. A notice posted again with the same rank,
    // level and text keeps its time and emits nothing.
    Q_INVOKABLE void post(const QString &key, int rank, NoticeBoard::Level level, const QString &text,
                          const QString &detail = QString());
    Q_INVOKABLE void withdraw(const QString &key);

    bool has(const QString &key) const;
    std::optional<Notice> notice(const QString &key) const;
    // Every current notice, highest rank first; the older first within a rank.
    QList<Notice> notices() const;
    std::optional<Notice> top() const;
    int count() const { return int(m_notices.size()); }

Q_SIGNALS:
    void changed();

private:
    QList<Notice> m_notices; // kept in display order
};

Q_DECLARE_METATYPE(NoticeBoard::Level)
