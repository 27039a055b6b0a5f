#include "core/UpdateField.h"

#include "core/Database.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

bool IsSqlIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

bool UpdateField(const QString &field, const QString &table, const QString &value, int key,
                 const QString &keyField)
{
    // The checked statement text of each (table, field, key field), made once per thread:
    // deposits update a row for every call record.
    thread_local QHash<QString, QString> statements;
    const QString names = table + QLatin1Char('\n') + field + QLatin1Char('\n') + keyField;
    auto sql = statements.constFind(names);
    if (sql == statements.constEnd()) {
        if (!IsSqlIdentifier(field) || !IsSqlIdentifier(table) || !IsSqlIdentifier(keyField)) {
            qWarning("UpdateField: refused names %s.%s / %s", qPrintable(table), qPrintable(field),
                     qPrintable(keyField));
            return false;
        }
        sql = statements.insert(names, QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE \"%3\" = ?")
                                           .arg(table, field, keyField));
    }
    // Prepared once per statement text.
    QString error;
    QSqlQuery *q = Db::preparedStatement(QLatin1String(Db::SwitchConnection), *sql, &error);
    if (!q) {
        qWarning("UpdateField %s.%s[%d]: %s", qPrintable(table), qPrintable(field), key, qPrintable(error));
        return false;
    }
    // A null text would be bound as SQL NULL; the columns hold text, never NULL.
    q->bindValue(0, value.isNull() ? QStringLiteral("") : value);
    q->bindValue(1, key);
    if (!q->exec()) {
        qWarning("UpdateField %s.%s[%d]: %s", qPrintable(table), qPrintable(field), key,
                 qPrintable(q->lastError().text()));
        return false;
    }
    // No such row: nothing was stored, and the caller must not act as if it had been.
    const bool one = q->numRowsAffected() == 1;
    q->finish();
    return one;
}
