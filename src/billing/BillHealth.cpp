/*
 * Holds the single, program-wide damaged flag for Bill.db. noteError() and noteCode() pass only
 * corruption codes on to markDamaged(). markDamaged() and clear() change the flag under m_lock and
 * return early when it already has the wanted value. After a real change, announce() emits
 * damageChanged on the object's own thread, queuing the emission when called from another thread.
 */
#include "billing/BillHealth.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>
#include <QtDebug>

#include <sqlite3.h>

BillHealth::BillHealth()
{
    // Queued emissions then run on the application's thread; without an application object, the
    // object stays on the constructing thread.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
}

BillHealth &BillHealth::instance()
{
    static BillHealth health;
    return health;
}

bool BillHealth::isDamageCode(int sqliteCode)
{
    // Extended result codes keep the primary code in their low eight bits, so the extended
    // corruption variants count too.
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool BillHealth::isDamageError(const QSqlError &error)
{
    if (!error.isValid())
        return false;
    bool ok = false;
    // A native code that is not numeric is never taken as damage.
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && isDamageCode(code);
}

bool BillHealth::noteError(const QSqlError &error)
{
    if (!isDamageError(error))
        return false;
    markDamaged(error.text());
    return true;
}

bool BillHealth::noteCode(int sqliteCode, const QString &text)
{
    if (!isDamageCode(sqliteCode))
        return false;
    markDamaged(text);
    return true;
}

void BillHealth::markDamaged(const QString &detail)
{
    {
        QMutexLocker lock(&m_lock);
        // Only the first damage is kept; its detail is not overwritten until clear().
        if (m_damaged.load())
            return;
        m_detail = detail;
        m_damaged.store(true);
    }
    qWarning("Bill.db is damaged: %s", qPrintable(detail));
    announce();
}

void BillHealth::clear()
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_damaged.load())
            return;
        m_detail.clear();
        m_damaged.store(false);
    }
    announce();
}

QString BillHealth::detail() const
{
    QMutexLocker lock(&m_lock);
    return m_detail;
}

void BillHealth::announce()
{
    // The state as it is when the signal goes out: a later change announces itself again.
    const auto emitNow = [this] { Q_EMIT damageChanged(isDamaged(), detail()); };
    if (QThread::currentThread() == thread())
        emitNow();
    else
        QMetaObject::invokeMethod(this, emitNow, Qt::QueuedConnection);
}
