#pragma once

// Helpers shared by the suites of backups, restore, the archive and the watches.

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QUuid>
#include <QtDebug>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace StoreRig {

// Runs work with a connection of its own to a database file (read-write unless readOnly).
inline bool withDb(const QString &file, const std::function<void(QSqlDatabase &)> &work, bool readOnly = false)
{
    const QString name = QStringLiteral("rig-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        ok = db.open();
        if (ok)
            work(db);
        else
            qWarning("cannot open %s: %s", qPrintable(file), qPrintable(db.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The first column of the first row of a query on a file; -1 when it fails.
inline qint64 scalar(const QString &file, const QString &sql)
{
    qint64 value = -1;
    withDb(
        file,
        [&](QSqlDatabase &db) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0).toLongLong();
            else
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        },
        true);
    return value;
}

inline bool execOn(const QString &file, const QString &sql)
{
    bool ok = false;
    withDb(file, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        ok = q.exec(sql);
        if (!ok)
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    });
    return ok;
}

// An 88-character call record, distinct for each number: caller 80xx, the called number
// carries n.
inline QString recordText(int n, const QDateTime &start = QDateTime(QDate::currentDate(), QTime(9, 0)))
{
    const QString caller = QStringLiteral("80%1").arg(n % 100, 2, 10, QLatin1Char('0'));
    const QString called = QStringLiteral("%1").arg(20000000 + n);
    const auto padF = [](const QString &t, int w) { return (t + QString(w, QLatin1Char('F'))).left(w); };
    return start.addSecs(n % 3600).toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral("00") + QStringLiteral("0001")
           + padF(caller, 8) + QStringLiteral("FF") + QStringLiteral("FFFF") + padF(called, 24)
           + QStringLiteral("00005A") + QStringLiteral("0114") + QStringLiteral("0000") + QStringLiteral("0028")
           + QStringLiteral("00") + QStringLiteral("003700") + QStringLiteral("000000");
}

// The kelvan executable beside the tests.
inline QString kelvanBinary()
{
    const QString dir = qEnvironmentVariable("KELVAN_BIN_DIR");
    return (dir.isEmpty() ? QStringLiteral(".") : dir) + QStringLiteral("/kelvan");
}

// Sends this process's stderr to a file while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QStringList restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
            m_file.seek(0);
            m_lines = QString::fromUtf8(m_file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        return m_lines;
    }
    // The lines so far (stderr stays captured).
    QStringList lines()
    {
        std::fflush(stderr);
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QStringList m_lines;
};

inline int countContaining(const QStringList &lines, const QString &text)
{
    int n = 0;
    for (const QString &l : lines)
        n += l.contains(text) ? 1 : 0;
    return n;
}

} // namespace StoreRig
