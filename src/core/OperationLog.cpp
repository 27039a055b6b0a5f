/*
 * Adds one operation-log row per call through a prepared insert on the parameter database. The
 * time, operator and host are bound here alongside the caller's values; a failed insert is logged
 * as a warning.
 */
#include "core/OperationLog.h"

#include "core/Database.h"
#include "core/Operators.h"
#include "core/TimeHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QtDebug>

bool WriteLog(int kind, int subKind, int state, double amount, const QString &code, const QString &command,
              const QString &description, int index)
{
    QSqlQuery q(Db::switchDb());
    // index is quoted because it is an SQL keyword. The binds below must follow this column order,
    // e.g. kind goes to lb, command to msg and amount to aFore.
    q.prepare(QStringLiteral(
        "INSERT INTO Log (indate, op, pcname, lb, Boylb, zt, \"index\", bezh, msg, aCode, aFore) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(DbTime::now());
    q.addBindValue(OperatorSession::instance().currentName().left(10));
    q.addBindValue(QSysInfo::machineHostName().left(50));
    q.addBindValue(kind);
    q.addBindValue(subKind);
    q.addBindValue(state);
    q.addBindValue(index);
    q.addBindValue(description.left(100));
    q.addBindValue(command.left(120));
    q.addBindValue(code.left(8));
    q.addBindValue(amount);
    if (!q.exec()) {
        qWarning("WriteLog: %s", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}
