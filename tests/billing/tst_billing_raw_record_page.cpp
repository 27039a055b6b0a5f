// The page of raw and rejected call records, offscreen: its controls, the time-range
// queries of both grids, the error message, showing and hiding.

#include "RecordBuilder.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"

#include "billing/BillWriter.h"
#include "billing/CallRecordIntake.h"
#include "billing/RawRecordPage.h"
#include "core/Database.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// Runs one statement on the bill database and returns whether it ran. On failure it prints the
// statement together with the driver's error text, so a failing QVERIFY in a test shows the cause.
bool exec(const QString &sql)
{
    QSqlQuery q(Db::billDb());
    if (q.exec(sql))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// Inserts one row into the raw-record table named by table, either OrginBill or BadBill, with
// CsIndex fixed at '1'. The table name is spliced into the SQL text because it cannot be bound,
// while date, text and remark are bound. Returns whether the insert succeeded.
bool addRaw(const QString &table, const QString &date, const QString &text, const QString &remark = QString())
{
    QSqlQuery q(Db::billDb());
    q.prepare(QStringLiteral("INSERT INTO %1 (CsIndex, CsDate, CsBill, CsBezh) VALUES ('1', ?, ?, ?)").arg(table));
    q.addBindValue(date);
    q.addBindValue(text);
    // A null remark is bound as an empty string, so rows added without a remark carry '' rather
    // than SQL NULL.
    q.addBindValue(remark.isNull() ? QStringLiteral("") : remark);
    return q.exec();
}

} // namespace

class TestRawRecordPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void showingSetsPickersToNow();
    void queryByTimeOfReceipt_data();
    void queryByTimeOfReceipt();
    void queryErrorIsShown_data();
    void queryErrorIsShown();
    void hidingClosesQueries();
    void intakeWritesWhileResultsAreShown();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<RawRecordPage> m_page;
};

void TestRawRecordPage::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    // The page is built only after openStores succeeded; a failed QVERIFY returns from init before
    // this line and leaves m_page null.
    m_page = std::make_unique<RawRecordPage>();
}

void TestRawRecordPage::cleanup()
{
    // The page is released first so it never outlives the stores that the home opened.
    m_page.reset();
    m_home.reset();
}

void TestRawRecordPage::controls_data()
{
    // The side word is spliced into every object name looked up below, giving names such as
    // GroupOrginBill, dtpBadStart, btnOrginQuery and GridBadBill.
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("title");
    QTest::newRow("OrginBill") << "Orgin" << "查询原始话单";
    QTest::newRow("BadBill") << "Bad" << "查询无效话单";
}

void TestRawRecordPage::controls()
{
    QFETCH(QString, side);
    QFETCH(QString, title);
    QCOMPARE(m_page->objectName(), QStringLiteral("TabSheet7"));
    QCOMPARE(m_page->windowTitle(), QStringLiteral("原始话单无效话单"));

    // Pickers, button and labels are searched inside the side's group box, so a control placed in
    // the wrong box fails here.
    auto *box = m_page->findChild<QGroupBox *>(QStringLiteral("Group%1Bill").arg(side));
    QVERIFY(box);
    QCOMPARE(box->title(), title);
    for (const QString &which : {QStringLiteral("Start"), QStringLiteral("End")}) {
        auto *picker = box->findChild<QDateTimeEdit *>(QStringLiteral("dtp%1%2").arg(side, which));
        QVERIFY2(picker, qPrintable(which));
        QCOMPARE(picker->displayFormat(), QStringLiteral("yyyy-MM-dd  hh:mm"));
    }
    auto *button = box->findChild<QPushButton *>(QStringLiteral("btn%1Query").arg(side));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("查询"));
    QStringList labels;
    for (auto *l : box->findChildren<QLabel *>())
        labels.append(l->text());
    // Exactly these two labels, in child order, so an extra label in the box also fails.
    QCOMPARE(labels, (QStringList{QStringLiteral("起始"), QStringLiteral("截止")}));

    auto *grid = m_page->findChild<QTableView *>(QStringLiteral("Grid%1Bill").arg(side));
    QVERIFY(grid);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestRawRecordPage::showingSetsPickersToNow()
{
    const QList<QDateTimeEdit *> pickers = m_page->findChildren<QDateTimeEdit *>();
    // Four pickers in all: a start and an end on each side.
    QCOMPARE(pickers.size(), 4);
    // Every picker is first set far in the past, so only the page's reaction to being shown can
    // bring it near the current time.
    for (QDateTimeEdit *p : pickers)
        p->setDateTime(QDateTime(QDate(2001, 1, 1), QTime(1, 1)));
    // A margin of sixty seconds on each side of the show call absorbs the time the call takes; a
    // picker left at 2001 falls far outside it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    m_page->show();
    const QDateTime after = QDateTime::currentDateTime().addSecs(60);
    for (QDateTimeEdit *p : pickers) {
        QVERIFY2(p->dateTime() >= before && p->dateTime() <= after, qPrintable(p->objectName()));
    }
}

void TestRawRecordPage::queryByTimeOfReceipt_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("table");
    QTest::newRow("OrginBill") << "Orgin" << "OrginBill";
    QTest::newRow("BadBill") << "Bad" << "BadBill";
}

void TestRawRecordPage::queryByTimeOfReceipt()
{
    QFETCH(QString, side);
    QFETCH(QString, table);
    const QString other = table == QLatin1String("OrginBill") ? QStringLiteral("BadBill") : QStringLiteral("OrginBill");
    // Four rows straddle the range 10:00 to 11:30. The second before the range and the minute
    // after it are left out, while 10:00:00 and 11:30:59 are returned, so the end bound takes in
    // the whole of its minute.
    QVERIFY(addRaw(table, QStringLiteral("2024-05-01 09:59:59"), QStringLiteral("too early")));
    QVERIFY(addRaw(table, QStringLiteral("2024-05-01 10:00:00"), QStringLiteral("first"), QStringLiteral("重复的话单")));
    QVERIFY(addRaw(table, QStringLiteral("2024-05-01 11:30:59"), QStringLiteral("last")));
    QVERIFY(addRaw(table, QStringLiteral("2024-05-01 11:31:00"), QStringLiteral("too late")));
    // A row of the other table inside the same range must not appear in this side's grid.
    QVERIFY(addRaw(other, QStringLiteral("2024-05-01 10:30:00"), QStringLiteral("other table")));

    // The prompter is created before the query so that any message is captured; it must stay empty
    // on success.
    ScriptedPrompter prompter;
    m_page->show();
    auto *start = m_page->findChild<QDateTimeEdit *>(QStringLiteral("dtp%1Start").arg(side));
    auto *end = m_page->findChild<QDateTimeEdit *>(QStringLiteral("dtp%1End").arg(side));
    QVERIFY(start && end);
    start->setDateTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    end->setDateTime(QDateTime(QDate(2024, 5, 1), QTime(11, 30)));
    QTest::mouseClick(m_page->findChild<QPushButton *>(QStringLiteral("btn%1Query").arg(side)), Qt::LeftButton);

    auto *grid = m_page->findChild<QTableView *>(QStringLiteral("Grid%1Bill").arg(side));
    QAbstractItemModel *model = grid->model();
    // Only the 10:00:00 row and the 11:30:59 row remain, in that order, as "first" and "last"; the
    // remark of the first row fills the fifth column.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers.append(model->headerData(c, Qt::Horizontal).toString());
    QCOMPARE(headers, (QStringList{"ID", "序号", "详细时间", "话单", "备注"}));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("2024-05-01 10:00:00"));
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("first"));
    QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("重复的话单"));
    QCOMPARE(model->index(1, 3).data().toString(), QStringLiteral("last"));
    QVERIFY(prompter.shown().isEmpty());

    // The other grid was not touched.
    const QString otherSide = side == QLatin1String("Orgin") ? QStringLiteral("Bad") : QStringLiteral("Orgin");
    // The untouched grid already has a model, holding no rows.
    QCOMPARE(m_page->findChild<QTableView *>(QStringLiteral("Grid%1Bill").arg(otherSide))->model()->rowCount(), 0);
}

void TestRawRecordPage::queryErrorIsShown_data()
{
    queryByTimeOfReceipt_data();
}

void TestRawRecordPage::queryErrorIsShown()
{
    QFETCH(QString, side);
    QFETCH(QString, table);
    ScriptedPrompter prompter;
    m_page->show();
    // Dropping the side's table makes the next query of that side fail inside the database.
    QVERIFY(exec(QStringLiteral("DROP TABLE ") + table));
    // The query methods are called directly rather than through the button, so that their bool
    // result can be checked.
    const bool ok = side == QLatin1String("Orgin") ? m_page->queryOrgin() : m_page->queryBad();
    QVERIFY(!ok);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("出现查询错误！")});
    QCOMPARE(prompter.shown().at(0).icon, Prompter::Icon::Warning);
}

void TestRawRecordPage::hidingClosesQueries()
{
    QVERIFY(addRaw(QStringLiteral("OrginBill"), QStringLiteral("2024-05-01 10:00:00"), QStringLiteral("a")));
    QVERIFY(addRaw(QStringLiteral("BadBill"), QStringLiteral("2024-05-01 10:00:00"), QStringLiteral("b")));
    m_page->show();
    // setPickers puts start and end of both sides on the same minute, 10:00. Because the end takes
    // in its whole minute, both rows at 10:00:00 fall inside the range.
    m_page->setPickers(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    QVERIFY(m_page->queryOrgin());
    QVERIFY(m_page->queryBad());
    QCOMPARE(m_page->orginModel()->rowCount(), 1);
    QCOMPARE(m_page->badModel()->rowCount(), 1);

    // Hiding empties both models and leaves their queries inactive, so no result set stays open on
    // the bill database while the page is out of sight.
    m_page->hide();
    QCOMPARE(m_page->orginModel()->rowCount(), 0);
    QCOMPARE(m_page->badModel()->rowCount(), 0);
    QVERIFY(!m_page->orginModel()->query().isActive());
    QVERIFY(!m_page->badModel()->query().isActive());
}

void TestRawRecordPage::intakeWritesWhileResultsAreShown()
{
    for (int i = 0; i < 600; ++i)
        QVERIFY(addRaw(QStringLiteral("OrginBill"), QStringLiteral("2024-05-01 10:00:00"), QString::number(i)));
    m_page->show();
    m_page->setPickers(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    QVERIFY(m_page->queryOrgin());
    // All 600 rows are held by the model through a query on the shared bill connection.
    QCOMPARE(m_page->orginModel()->rowCount(), 600);

    // The writer, on its own thread and connection, stores a record meanwhile.
    BillWriter writer;
    // The writer opens its own connections from the home's file paths instead of going through
    // Db::billDb().
    QVERIFY(writer.start(m_home->paths().billDb(), m_home->paths().switchDb()));
    CallRecordIntake intake(&writer);
    bool committed = false;
    intake.storeRecord(QStringLiteral("01"), RecordBuilder().text(), [&](bool ok) { committed = ok; });
    // QTRY_VERIFY keeps the event loop turning until the callback has reported success, or fails
    // once its timeout runs out.
    QTRY_VERIFY(committed);
    QSqlQuery q(Db::billDb());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM OrginBill")));
    QVERIFY(q.next());
    // The 600 rows inserted here plus the one intake record make 601, so the write committed while
    // the page's results were still shown.
    QCOMPARE(q.value(0).toInt(), 601);
}

QTEST_MAIN(TestRawRecordPage)
#include "tst_billing_raw_record_page.moc"
