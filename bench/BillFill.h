#pragma once

// A Bill.db of n call records for the benchmarks that need a large one (the call-charge
// queries, the windowed start): 120 callers 8000-8119, a tenth of them (8108-8119) calling
// on accounts (three accounts each), classes weighted as a hotel's, two years ending
// today, records older than 30 days settled. The file is the template's Bill.db with its
// indexes and day summary built after the rows (quicker than keeping them up row by row,
// not different).

#include "billing/BillSchema.h"
#include "billing/charges/BillReader.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

namespace BillFill {

inline void sayFill(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

inline bool exec(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

inline int weightedClass(QRandomGenerator &rng)
{
    // 市话, 本地网, 本地移动, 国内长途, 异地手机, 内线, 国际长途, 特服, 呼入, 港澳台
    static const std::pair<int, int> weights[] = {{5, 40}, {4, 15}, {3, 15}, {1, 10}, {2, 8},
                                                  {9, 5},  {0, 3},  {6, 2},  {7, 1},  {8, 1}};
    int pick = int(rng.bounded(100));
    for (const auto &[cls, w] : weights) {
        if (pick < w)
            return cls;
        pick -= w;
    }
    return 5;
}

// Fills Bill with n records ending today, then builds the indexes and the day summary as
// the template and the upgrade do (bulk loading first is only quicker, not different).
inline bool fill(const QString &path, qint64 n)
{
    QElapsedTimer t;
    t.start();
    const QString name = QStringLiteral("fill");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        // The schema's indexes of Bill, kept aside while the rows go in (whatever they are
        // called: they are read from the file, not named here), and the day summary with
        // its triggers, which the upgrade builds again from the rows afterwards.
        QStringList recreate, drop;
        exec(q, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE tbl_name = 'Bill' AND type = 'index' "
                               "AND sql IS NOT NULL"));
        while (q.next()) {
            drop.append(QStringLiteral("DROP INDEX \"%1\"").arg(q.value(0).toString()));
            recreate.append(q.value(1).toString());
        }
        exec(q, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'Bill'"));
        while (q.next())
            drop.append(QStringLiteral("DROP TRIGGER \"%1\"").arg(q.value(0).toString()));
        drop.append(QStringLiteral("DROP TABLE IF EXISTS BillDaySum"));
        for (const char *sql : {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF", "PRAGMA cache_size = -400000"})
            drop.prepend(QLatin1String(sql));
        for (const QString &sql : drop) {
            if (!exec(q, sql))
                return false;
        }
        db.transaction();
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral(
            "INSERT INTO Bill (BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, EndTime, TimeLen, TShCls, "
            "Total, Feeratio, Balance, Paid, CalledRaw) VALUES (?, ?, ?, ?, ?, '市话', ?, ?, ?, ?, ?, ?, 0.4, 0, ?, ?)"));
        QRandomGenerator rng(20240601);
        const QDateTime last(QDate::currentDate(), QTime(0, 0));
        const QDateTime first = last.addDays(-730);
        const qint64 span = first.secsTo(last);
        const QDateTime settledBefore = last.addDays(-30);
        for (qint64 i = 0; i < n; ++i) {
            const int caller = int(rng.bounded(120));
            const QDateTime start = first.addSecs(i * span / n + rng.bounded(5));
            const int seconds = 10 + int(rng.bounded(900));
            const bool onAccount = caller >= 108;
            const QString called = QStringLiteral("0%1").arg(10000000 + rng.bounded(89999999));
            ins.addBindValue(i % 597);
            ins.addBindValue(caller);
            ins.addBindValue(QString::number(8000 + caller));
            ins.addBindValue(onAccount ? QString::number((caller - 108) * 3 + 1 + rng.bounded(3)) : QString(""));
            ins.addBindValue(called);
            ins.addBindValue(onAccount ? QStringLiteral("*") : QString(""));
            ins.addBindValue(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            ins.addBindValue(start.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            ins.addBindValue(seconds);
            ins.addBindValue(weightedClass(rng));
            ins.addBindValue(double(10 + rng.bounded(2000)) / 100.0);
            ins.addBindValue(start < settledBefore ? 1 : 0);
            ins.addBindValue(called);
            if (!ins.exec()) {
                std::fprintf(stderr, "insert: %s\n", qPrintable(ins.lastError().text()));
                return false;
            }
        }
        db.commit();
        sayFill(QStringLiteral("filled %1 records in %2 s").arg(n).arg(t.elapsed() / 1000.0, 0, 'f', 1));
        for (const QString &sql : recreate) {
            if (!exec(q, sql))
                return false;
        }
        sayFill(QStringLiteral("indexes built, %1 s").arg(t.elapsed() / 1000.0, 0, 'f', 1));
        ok = upgradeBillDb(db);
        exec(q, QStringLiteral("PRAGMA journal_mode = WAL"));
        sayFill(QStringLiteral("day summary built, %1 s").arg(t.elapsed() / 1000.0, 0, 'f', 1));
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The records a filled file holds (max ID), -1 when it cannot be read.
inline qint64 countRows(const QString &path)
{
    if (!QFile::exists(path))
        return -1;
    ReadOnlyConnection c(path);
    if (!c.isOpen())
        return -1;
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT max(ID) FROM Bill")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// `path` holding n records: kept when it already does, else made from the template.
inline bool ensureFilled(const QString &path, const QString &templateBill, qint64 n)
{
    if (countRows(path) == n) {
        sayFill(QStringLiteral("using %1 (%2 records)").arg(path).arg(n));
        return true;
    }
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (!QFile::copy(templateBill, path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)) {
        std::fprintf(stderr, "cannot copy the template Bill.db %s\n", qPrintable(templateBill));
        return false;
    }
    return fill(path, n);
}

} // namespace BillFill
