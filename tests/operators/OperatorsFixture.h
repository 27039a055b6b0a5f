#pragma once

#include "TestHome.h"

#include "core/Database.h"
#include "operators/OperatorTable.h"
#include "operators/Operators.h"
#include "operators/PasswordHash.h"

#include <QSqlQuery>
#include <QStringList>
#include <QTest>

#include <memory>

// A fresh program folder per test function, with nobody logged in at the start.
// Helpers read and write UserRight and Log directly, apart from the code under test.
class OperatorsFixture
{
public:
    bool open()
    {
        m_home = std::make_unique<TestHome>();
        OperatorSession::instance().setCurrent(-1);
        return m_home->isValid() && m_home->openStores();
    }
    void close()
    {
        OperatorSession::instance().setCurrent(-1);
        m_home.reset();
    }

    static QString cell(int key, int slot)
    {
        QSqlQuery q(Db::switchDb());
        q.prepare(QStringLiteral("SELECT %1 FROM UserRight WHERE UserKey = ?").arg(OperatorTable::column(slot)));
        q.addBindValue(key);
        if (!q.exec() || !q.next())
            return QStringLiteral("<missing>");
        return q.value(0).toString();
    }
    static void setCell(int key, int slot, const QString &value)
    {
        QSqlQuery q(Db::switchDb());
        q.prepare(QStringLiteral("UPDATE UserRight SET %1 = ? WHERE UserKey = ?").arg(OperatorTable::column(slot)));
        q.addBindValue(value);
        q.addBindValue(key);
        QVERIFY2(q.exec() && q.numRowsAffected() == 1, "UserRight cell not written");
    }
    // Puts an added operator into a slot 3-9: name, in use, no rights yet.
    static void addOperator(int slot, const QString &name)
    {
        setCell(OperatorTable::RowName, slot, name);
        setCell(OperatorTable::RowInUse, slot, QStringLiteral("1"));
    }
    // Gives the slot a password, hashed with few iterations so that tests stay quick (the
    // stored text names its count, so checking works the same).
    static void storePassword(int slot, const QString &plain)
    {
        setCell(OperatorTable::RowPassword, slot, PasswordHash::make(plain, 1000));
    }
    // The values of one column for the given rows.
    static QStringList cells(const QList<int> &keys, int slot)
    {
        QStringList values;
        for (int key : keys)
            values.append(cell(key, slot));
        return values;
    }

    static QStringList rowValuesFor(int key)
    {
        QStringList values;
        for (int slot = 0; slot < 10; ++slot)
            values.append(cell(key, slot));
        return values;
    }

    struct LogRow
    {
        QString indate, op, pcname, bezh;
        int lb = 0, zt = 0, index = 0;
    };
    static QList<LogRow> logRows()
    {
        QList<LogRow> rows;
        QSqlQuery q(Db::switchDb());
        if (!q.exec(QStringLiteral("SELECT indate, op, pcname, bezh, lb, zt, \"index\" FROM Log ORDER BY Id")))
            return rows;
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt()});
        return rows;
    }
    static QStringList logDescriptions()
    {
        QStringList list;
        for (const LogRow &r : logRows())
            list.append(r.bezh);
        return list;
    }

private:
    std::unique_ptr<TestHome> m_home;
};
