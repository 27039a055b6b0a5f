// The watches on Bill.db: its log grown by a reader outside the program, cut back once the
// reader lets go; the free space of its disk against a floor and against a week of records.

#include "StoreRig.h"
#include "TestHome.h"

#include "BillFiller.h"
#include "billing/BillWriter.h"
#include "core/NoticeBoard.h"
#include "store/StoreTexts.h"
#include "store/StoreWatch.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace StoreRig;

class TestStoreWatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void walHeldByOutsideReader();
    void diskLowRule_data();
    void diskLowRule();
    void diskNotice();
};

void TestStoreWatch::walHeldByOutsideReader()
{
    TestHome home;
    QVERIFY(home.openStores());
    home.closeStores();
    const QString bill = home.paths().billDb();
    const QString wal = bill + QStringLiteral("-wal");
    BillWriter writer;
    QString error;
    QVERIFY(writer.start(bill, home.paths().switchDb(), BillWriter::Threading::OwnThread, &error));
    NoticeBoard notices;
    StoreWatch watch(home.paths(), &notices);
    constexpr qint64 Limit = 1024 * 1024;
    watch.setWalLimit(Limit);
    QSignalSpy checked(&watch, &StoreWatch::walChecked);
    const auto check = [&] {
        const qsizetype before = checked.size();
        watch.checkWal();
        if (!QTest::qWaitFor([&] { return checked.size() > before; }, 20000))
            return QList<QVariant>{QVariant(), QVariant()};
        return checked.last();
    };
    int n = 0;
    const auto storeRecords = [&](int count) {
        QSignalSpy batches(&writer, &BillWriter::batchFinished);
        int batchesPosted = 0;
        for (int done = 0; done < count; done += 50, ++batchesPosted) {
            QList<CallRecordMessage> batch;
            for (int i = 0; i < 50; ++i)
                batch.append({QStringLiteral("12"), 12, recordText(n++)});
            writer.storeBatch(batch, BatchLimits(), {});
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(batches.size()), batchesPosted, 60000);
    };

    // A database browser left open: a read transaction on its own connection.
    StderrCapture capture;
    const QString reader = QStringLiteral("outside-reader");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), reader);
        db.setDatabaseName(bill);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Bill")) && q.next());
    }
    storeRecords(3000);
    QVERIFY(QFileInfo(wal).size() > Limit);
    QList<QVariant> r = check();
    QVERIFY(r.at(1).toBool());
    QVERIFY(r.at(0).toLongLong() > Limit);
    QVERIFY(watch.walIsTooLarge());
    QCOMPARE(notices.notice(QStringLiteral("bill-wal"))->text, QStringLiteral("话单库日志文件过大，可能有其他程序正在读取"));
    QCOMPARE(notices.notice(QStringLiteral("bill-wal"))->level, NoticeBoard::Level::Warning);
    QCOMPARE(notices.notice(QStringLiteral("bill-wal"))->rank, int(NoticeBoard::DiskRank));
    storeRecords(200);
    QVERIFY(check().at(1).toBool()); // still held: no second line

    // The reader lets go: the log is copied back and cut, the notice goes.
    {
        QSqlDatabase db = QSqlDatabase::database(reader, false);
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(reader);
    r = check();
    QVERIFY(!r.at(1).toBool());
    QVERIFY(r.at(0).toLongLong() <= Limit);
    QVERIFY(QFileInfo(wal).size() <= Limit);
    QVERIFY(!notices.has(QStringLiteral("bill-wal")));
    // The intake went on throughout, and goes on.
    storeRecords(100);
    writer.stop();
    QCOMPARE(scalar(bill, QStringLiteral("SELECT count(*) FROM Bill")), qint64(3300));

    const QStringList lines = capture.restore();
    QCOMPARE(countContaining(lines, QStringLiteral("kelvan: Bill.db-wal is ")), 1);
    QCOMPARE(countContaining(lines, QStringLiteral("another program may be reading Bill.db")), 1);
    QCOMPARE(countContaining(lines, QStringLiteral("kelvan: Bill.db-wal cut back")), 1);
}

void TestStoreWatch::diskLowRule_data()
{
    QTest::addColumn<qint64>("freeMb");
    QTest::addColumn<double>("mbPerDay");
    QTest::addColumn<bool>("low");
    QTest::newRow("plenty, nothing arriving") << qint64(800) << 0.0 << false;
    QTest::newRow("below 500 MB, nothing arriving") << qint64(499) << 0.0 << true;
    QTest::newRow("exactly 500 MB") << qint64(500) << 0.0 << false;
    QTest::newRow("2 GB, 100 MB a day") << qint64(2048) << 100.0 << false;
    QTest::newRow("2 GB, 300 MB a day: under a week") << qint64(2048) << 300.0 << true;
    QTest::newRow("seven days exactly") << qint64(700) << 100.0 << false;
}

void TestStoreWatch::diskLowRule()
{
    QFETCH(qint64, freeMb);
    QFETCH(double, mbPerDay);
    QFETCH(bool, low);
    constexpr qint64 Mb = 1024 * 1024;
    QCOMPARE(StoreWatch::diskLow(freeMb * Mb, mbPerDay * Mb, StoreWatch::DefaultMinFreeBytes, StoreWatch::DefaultMinDays),
             low);
}

void TestStoreWatch::diskNotice()
{
    TestHome home;
    QVERIFY(home.openStores());
    home.closeStores();
    // A week of records received, so that the rate is known.
    const QDateTime now = QDateTime::currentDateTime();
    QString error;
    QVERIFY(BillFiller::fill(home.paths().billDb(), {now.addDays(-6), now, 1400}, &error));
    NoticeBoard notices;
    StoreWatch watch(home.paths(), &notices);
    QSignalSpy checked(&watch, &StoreWatch::diskChecked);
    const auto check = [&] {
        const qsizetype before = checked.size();
        watch.checkDisk();
        if (!QTest::qWaitFor([&] { return checked.size() > before; }, 20000))
            return QList<QVariant>{QVariant(), QVariant(), QVariant()};
        return checked.last();
    };
    StderrCapture capture;

    watch.setDiskLimits(0, 0);
    QList<QVariant> r = check();
    QVERIFY(!r.at(2).toBool());
    // The rate: 200 records a day at what one takes in Bill.db now.
    const double perRecord = double(QFileInfo(home.paths().billDb()).size()) / 1400.0;
    QVERIFY(qAbs(r.at(1).toDouble() - 200 * perRecord) < 0.05 * 200 * perRecord);
    QVERIFY(!notices.has(QStringLiteral("disk")));

    // Far more days asked for than the disk holds: low, with the days it does hold.
    watch.setDiskLimits(0, 1000000000);
    r = check();
    QVERIFY(r.at(2).toBool());
    const QString text = notices.notice(QStringLiteral("disk"))->text;
    QVERIFY2(text.startsWith(QStringLiteral("数据盘剩余空间不足：剩余")) && text.contains(QStringLiteral("天的话单")),
             qPrintable(text));
    check(); // still low: no second line
    // A floor above what is free: low. (A gigabyte above: other programs on the disk may
    // free some space between two checks.)
    watch.setDiskLimits(r.at(0).toLongLong() + (qint64(1) << 30), 0);
    QVERIFY(check().at(2).toBool());
    watch.setDiskLimits(0, 0);
    QVERIFY(!check().at(2).toBool());
    QVERIFY(!notices.has(QStringLiteral("disk")));
    const QStringList lines = capture.restore();
    QCOMPARE(countContaining(lines, QStringLiteral("kelvan: little free space for call records")), 1);
    QCOMPARE(countContaining(lines, QStringLiteral("is sufficient again")), 1);
}

QTEST_GUILESS_MAIN(TestStoreWatch)
#include "tst_store_watch.moc"
