#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Brings a Bill.db made by an earlier version up to what this one writes and reads, once,
// at open: the column CalledRaw of Bill (the called number as sent, kind letter kept;
// empty in older rows), the per-day summary BillDaySum with its triggers, filled from
// Bill in the same transaction, and the tables of operators' changes (BillChange,
// BillChangeRec). A database that has all of them is left as it is.
// False, with error set and nothing changed, when a step fails.
bool upgradeBillDb(QSqlDatabase db, QString *error = nullptr);

// Whether table has a column of that name.
bool billHasColumn(const QSqlDatabase &db, const QString &table, const QString &column);

// The statements of an SQL script, one complete statement each (trigger bodies kept whole).
QStringList splitSqlScript(const QString &script);
