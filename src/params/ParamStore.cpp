/*
 * Stores one row's values. A single column goes straight through UpdateField. Several columns are
 * wrapped in the savepoint param_row, so a failed update rolls back the earlier ones before the
 * call returns false.
 */
#include "params/ParamStore.h"

#include "core/Database.h"
#include "core/UpdateField.h"

#include <QSqlQuery>

namespace ParamStore {

bool storeRow(const QString &table, const QString &keyField, int key, const QList<ColumnValue> &values)
{
    if (values.isEmpty())
        return true;
    if (values.size() == 1)
        return UpdateField(values.first().first, table, values.first().second, key, keyField);

    QSqlQuery q(Db::switchDb());
    if (!q.exec(QStringLiteral("SAVEPOINT param_row")))
        return false;
    bool ok = true;
    for (const ColumnValue &cv : values) {
        if (!UpdateField(cv.first, table, cv.second, key, keyField)) {
            ok = false;
            break;
        }
    }
    if (ok)
        ok = q.exec(QStringLiteral("RELEASE SAVEPOINT param_row"));
    if (!ok) {
        // Rolling back to a savepoint leaves it open, so it is released afterwards to return the
        // caller's transaction to its earlier state.
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT param_row"));
        q.exec(QStringLiteral("RELEASE SAVEPOINT param_row"));
    }
    return ok;
}

} // namespace ParamStore
