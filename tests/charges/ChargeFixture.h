#pragma once

#include "TestHome.h"

#include "billing/BillWriter.h"
#include "billing/charges/ChargeCondition.h"
#include "billing/charges/ChargeDisplay.h"
#include "billing/charges/ChargeQueries.h"
#include "core/Database.h"
#include "operators/OperatorTable.h"
#include "operators/Operators.h"

#include <QDateTime>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

// A program folder with both databases open and Bill rows written with bound values, so
// that a test names only the fields it is about.
class ChargeFixture
{
public:
    struct Row
    {
        QString caller = QStringLiteral("8001");
        QString acc;
        QString recver = QStringLiteral("12345678");
        QString calledRaw;
        QString dest = QStringLiteral("市话");
        QString inpass;
        QDateTime start = QDateTime(QDate::currentDate(), QTime(10, 0));
        int timeLen = 60;
        int cls = 5;
        double total = 1.20;
        double tag = 0;
        int paid = 0;
    };

    bool open()
    {
        m_home = std::make_unique<TestHome>();
        OperatorSession::instance().setCurrent(0); // the super user holds every right
        return m_home->isValid() && m_home->openStores();
    }
    void close()
    {
        OperatorSession::instance().setCurrent(-1);
        m_writer.reset();
        m_home.reset();
    }
    // The program's Bill.db writer on its own thread, for whatever changes Bill.db. While
    // windowConnectionReadOnly() holds, the window thread's own connection cannot write.
    BillWriter *startWriter()
    {
        m_writer = std::make_unique<BillWriter>();
        QString error;
        if (!m_writer->start(paths().billDb(), paths().switchDb(), BillWriter::Threading::OwnThread, &error)) {
            qWarning("writer: %s", qPrintable(error));
            m_writer.reset();
        }
        return m_writer.get();
    }
    BillWriter *writer() { return m_writer.get(); }
    static bool windowConnectionReadOnly(bool on)
    {
        QSqlQuery q(Db::billDb());
        return q.exec(on ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF"));
    }
    const ProgramPaths &paths() const { return m_home->paths(); }
    TestHome &home() { return *m_home; }

    // CalledRaw is written only when given, so that rows also go into a Bill.db of the
    // previous layout.
    static qint64 insert(const Row &r)
    {
        const bool raw = !r.calledRaw.isNull();
        QSqlQuery q(Db::billDb());
        q.prepare(QStringLiteral("INSERT INTO Bill (Caller, Acc, Recver, Dest, Inpass, StartTime, EndTime, TimeLen, "
                                 "TShCls, Total, Feeratio, Tag, Paid%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0.4, ?, ?%2)")
                      .arg(raw ? QStringLiteral(", CalledRaw") : QString(), raw ? QStringLiteral(", ?") : QString()));
        QVariantList values{r.caller, r.acc, r.recver, r.dest, r.inpass,
                            r.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            r.start.addSecs(r.timeLen).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            r.timeLen, r.cls, r.total, r.tag, r.paid};
        if (raw)
            values.append(r.calledRaw);
        for (const QVariant &v : values)
            q.addBindValue(v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral("")) : v);
        if (!q.exec()) {
            qWarning("insert: %s", qPrintable(q.lastError().text()));
            return -1;
        }
        return q.lastInsertId().toLongLong();
    }
    static qint64 insertCaller(const QString &caller, const QString &acc = QString())
    {
        Row r;
        r.caller = caller;
        r.acc = acc;
        return insert(r);
    }

    // One value per row of a statement on Bill.db.
    static QStringList column(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(Db::billDb());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            return {QStringLiteral("<error %1>").arg(q.lastError().text())};
        QStringList out;
        while (q.next())
            out.append(q.value(0).toString());
        return out;
    }
    static qint64 count(const QString &sql, const QVariantList &values = {})
    {
        return column(sql, values).value(0).toLongLong();
    }

    // The IDs a condition selects on Bill, sorted.
    static QList<qint64> idsOf(const ChargeCondition &c)
    {
        ChargeSql::Statement s = ChargeSql::records(c);
        QSqlQuery q(Db::billDb());
        if (!q.prepare(s.sql)) {
            qWarning("prepare %s: %s", qPrintable(s.sql), qPrintable(q.lastError().text()));
            return {-1};
        }
        for (const QVariant &v : s.values)
            q.addBindValue(v);
        if (!q.exec())
            return {-1};
        QList<qint64> ids;
        while (q.next())
            ids.append(q.value(BillField::ID).toLongLong());
        return ids;
    }

    // Gives slot 3 exactly the rights listed (among the call-charge rights) and logs it in.
    static void loginWith(const QList<int> &rights)
    {
        OperatorTable::setValue(OperatorTable::RowName, 3, QStringLiteral("前台"));
        OperatorTable::setValue(OperatorTable::RowInUse, 3, QStringLiteral("1"));
        for (int right : {46, 77, 86, 91})
            OperatorTable::setValue(right, 3, rights.contains(right) ? QStringLiteral("1") : QStringLiteral("0"));
        OperatorSession::instance().setCurrent(3);
    }

    // The newest operation-log rows' descriptions of a kind.
    static QStringList logTexts(int kind)
    {
        QSqlQuery q(Db::switchDb());
        q.prepare(QStringLiteral("SELECT bezh FROM Log WHERE lb = ? ORDER BY rowid"));
        q.addBindValue(kind);
        QStringList out;
        if (q.exec()) {
            while (q.next())
                out.append(q.value(0).toString());
        }
        return out;
    }

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<BillWriter> m_writer;
};
