/*
 * Writes one row to table Log through a chain of overloads, each filling in one more value before
 * handing on: WriteLog adds the present time, WriteLogAt the current operator's name from
 * OperatorSession, WriteLogAs the connection from Db::switchDb, and WriteLogFor runs the insert.
 * Every value is bound, each text is cut to its column's length, and a null text becomes an empty
 * one. A failed insert is logged with qWarning and returns false.
 */
#include "operators/OperationLog.h"

#include "core/Database.h"
#include "operators/Operators.h"
#include "core/TimeHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QtDebug>

namespace {

// The text columns of Log are NOT NULL: an empty argument is stored as an empty text.
QString textColumn(const QString &text, int maxLength)
{
    const QString cut = text.left(maxLength);
    // left() keeps a null string null, and a null bound value would reach the NOT NULL column as
    // SQL NULL; textColumn(QString(), 10) therefore yields "" instead.
    return cut.isNull() ? QStringLiteral("") : cut;
}

} // namespace

bool WriteLog(int kind, int subKind, int state, double amount, const QString &code, const QString &command,
              const QString &description, int index)
{
    return WriteLogAt(QDateTime::currentDateTime(), kind, subKind, state, amount, code, command, description,
                      index);
}

bool WriteLogAt(const QDateTime &when, int kind, int subKind, int state, double amount, const QString &code,
                const QString &command, const QString &description, int index)
{
    return WriteLogAs(when, OperatorSession::instance().currentName(), kind, subKind, state, amount, code, command,
                      description, index);
}

bool WriteLogAs(const QDateTime &when, const QString &operatorName, int kind, int subKind, int state, double amount,
                const QString &code, const QString &command, const QString &description, int index, qint64 *logId)
{
    return WriteLogFor(Db::switchDb(), operatorName, when, kind, subKind, state, amount, code, command, description,
                       index, logId);
}

bool WriteLogFor(const QSqlDatabase &db, const QString &operatorName, const QDateTime &when, int kind, int subKind,
                 int state, double amount, const QString &code, const QString &command, const QString &description,
                 int index, qint64 *logId)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO Log (indate, op, pcname, lb, Boylb, zt, \"index\", bezh, msg, aCode, aFore) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The binds are positional, so their order must follow the column list above: description goes
    // to bezh, command to msg, code to aCode and amount to aFore.
    q.addBindValue(DbTime::text(when));
    q.addBindValue(textColumn(operatorName, 10));
    q.addBindValue(textColumn(QSysInfo::machineHostName(), 50));
    q.addBindValue(kind);
    q.addBindValue(subKind);
    q.addBindValue(state);
    q.addBindValue(index);
    q.addBindValue(textColumn(description, 100));
    q.addBindValue(textColumn(command, 120));
    q.addBindValue(textColumn(code, 8));
    q.addBindValue(amount);
    if (!q.exec()) {
        qWarning("WriteLog: %s", qPrintable(q.lastError().text()));
        return false;
    }
    // logId is written only after a successful insert; a null pointer skips it.
    if (logId)
        *logId = q.lastInsertId().toLongLong();
    return true;
}
