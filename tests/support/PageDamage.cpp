/*
 * Opens a separately named connection to the bill database and forces the write-ahead log back
 * into the main file. It then finds the leftmost leaf page of the table Bill through the dbstat
 * virtual table and closes and removes the connection. Only after that does it overwrite the page
 * in the file with random bytes. The page number is returned, or 0 with the reason written to
 * error.
 */
#include "PageDamage.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

int damageOldestBillPage(const QString &billFile, QString *error)
{
    // The UUID keeps this connection's name from clashing with any other Qt connection in the
    // process.
    const QString name = QStringLiteral("damage-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    int page = 0;
    int pageSize = 0;
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(billFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // Readers of older snapshots may hold the log for a moment: try again.
            bool truncated = false;
            for (int attempt = 0; attempt < 100 && !truncated; ++attempt) {
                // The checkpoint's first result column is its busy flag, and 0 means the log was
                // copied back completely. The loop allows up to 100 tries, 50 ms apart, about 5
                // seconds in all.
                truncated = q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next() && q.value(0).toInt() == 0;
                q.finish();
                if (!truncated)
                    QThread::msleep(50);
            }
            if (!truncated)
                why = QStringLiteral("the write-ahead log could not be copied back");
            else if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
                pageSize = q.value(0).toInt();
            q.finish();
            // A table of one page is its own root, which every insert touches.
            if (why.isEmpty()
                && !(q.exec(QStringLiteral("SELECT count(*) FROM dbstat WHERE name = 'Bill' AND pagetype = 'leaf'"))
                     && q.next() && q.value(0).toInt() >= 2))
                why = QStringLiteral("Bill has fewer than two leaf pages");
            q.finish();
            // The leftmost leaf: its path sorts first among the leaves.
            if (why.isEmpty()) {
                if (q.exec(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'Bill' AND pagetype = 'leaf' "
                                          "ORDER BY path LIMIT 1"))
                    && q.next())
                    page = q.value(0).toInt();
                else
                    why = QStringLiteral("no leaf page of Bill: %1").arg(q.lastError().text());
                q.finish();
            }
        }
        db.close();
    }
    // The connection is removed only after the block has released its QSqlDatabase handle, and
    // before the raw write.
    QSqlDatabase::removeDatabase(name);
    if (page > 0 && pageSize > 0) {
        QFile f(billFile);
        QByteArray garbage(pageSize, Qt::Uninitialized);
        for (char &c : garbage)
            c = char(QRandomGenerator::global()->bounded(256));
        // A leaf page never begins with 0xFF: the page type byte is surely invalid.
        garbage[0] = char(0xFF);
        // Pages are numbered from 1, so page N starts at byte (N-1) × pageSize. For example, page
        // 3 with 4096-byte pages starts at 8192.
        if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * pageSize) || f.write(garbage) != pageSize
            || !f.flush()) {
            why = QStringLiteral("cannot overwrite page %1: %2").arg(page).arg(f.errorString());
            page = 0;
        }
    } else if (why.isEmpty()) {
        why = QStringLiteral("no page found");
    }
    // error is written only when the function returns 0.
    if (page == 0 && error)
        *error = why;
    return page;
}
