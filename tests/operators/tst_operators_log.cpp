// Writing the operation log, querying it and deleting old entries.

#include "OperatorsFixture.h"
#include "ScriptedPrompter.h"

#include "operators/LogBrowser.h"
#include "operators/LoginFlow.h"
#include "operators/OperationLog.h"
#include "operators/OperationLogQuery.h"

#include <QSysInfo>
#include <QTest>

namespace {

// Parses the second-precision form stored in indate; text in any other form gives an invalid
// QDateTime.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// An entry written by the given operator at the given time.
void writeAs(int slot, const QString &when, int kind = 62, const QString &code = QString(),
             const QString &description = QString())
{
    // The log takes its operator name from the session, so the slot is set before each write.
    OperatorSession::instance().setCurrent(slot);
    // Fixed values: Boylb 0, state 1, amount 12.5 (shown as "12.50" in the grid), no command,
    // index 7. QVERIFY here returns only from this helper, so the calling test goes on after a
    // failed write.
    QVERIFY(WriteLogAt(at(when), kind, 0, 1, 12.5, code, QString(), description, 7));
}

// Keeps the entries' times in the order the query returned them.
QStringList times(const QList<LogEntry> &rows)
{
    QStringList list;
    for (const LogEntry &e : rows)
        list.append(e.indate);
    return list;
}

// Kind and code are left untouched; filters sets them when a row needs them.
LogFilter dayFilter(const QString &op, const QDate &first, const QDate &last)
{
    LogFilter f;
    f.op = op;
    f.firstDay = first;
    f.lastDay = last;
    return f;
}

} // namespace

class TestOperatorsLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // init runs before every data row, so each row starts with an empty Log and nobody logged in.
    void init() { QVERIFY(m_fixture.open()); }
    void cleanup() { m_fixture.close(); }

    void entryFields();
    void operatorNameCut_data();
    void operatorNameCut();
    void kinds();
    void likePrefix_data();
    void likePrefix();
    void wholeDay();
    void badRangeAndMissingOperator_data();
    void badRangeAndMissingOperator();
    void filters_data();
    void filters();
    void grid();
    void deleteOld_data();
    void deleteOld();
    void deleteRefused_data();
    void deleteRefused();

private:
    OperatorsFixture m_fixture;
};

void TestOperatorsLog::entryFields()
{
    // Logging in as slot 1 makes the administrator the writer, so op becomes "管理员".
    LoginAs(1);
    QVERIFY(WriteLogAt(at(QStringLiteral("2010-11-18 14:05:09")), 63, 4, 1, 99.5, QStringLiteral("Z012345678"),
                       QString(), QStringLiteral("设置帐号押金"), 12));
    QSqlQuery q(Db::switchDb());
    // "index" is quoted because INDEX is an SQL keyword.
    QVERIFY(q.exec(QStringLiteral("SELECT indate, op, pcname, lb, Boylb, zt, \"index\", bezh, msg, aCode, aFore FROM Log")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("2010-11-18 14:05:09"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("管理员"));
    // pcname is the host name cut to 50 characters.
    QCOMPARE(q.value(2).toString(), QSysInfo::machineHostName().left(50));
    QCOMPARE(q.value(3).toInt(), 63);
    QCOMPARE(q.value(4).toInt(), 4);
    QCOMPARE(q.value(5).toInt(), 1);
    QCOMPARE(q.value(6).toInt(), 12);
    QCOMPARE(q.value(7).toString(), QStringLiteral("设置帐号押金"));
    QCOMPARE(q.value(8).toString(), QString(""));  // an empty command is stored, not refused
    QCOMPARE(q.value(9).toString(), QStringLiteral("Z0123456")); // at most 8 characters
    // aFore holds the amount, 99.5 here.
    QCOMPARE(q.value(10).toDouble(), 99.5);
    QVERIFY(!q.next());

    // WriteLog stamps the present moment in the same form.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(WriteLog(97, 0, 2, 0, QString(), QString(), QString(), 1000));
    QVERIFY(q.exec(QStringLiteral("SELECT indate FROM Log ORDER BY Id DESC LIMIT 1")) && q.next());
    const QDateTime stamped = at(q.value(0).toString());
    QVERIFY(stamped.isValid());
    // indate keeps whole seconds, so the lower bound drops the milliseconds: a bound of
    // 14:05:08.750 becomes 14:05:08.000, and a stamp of that second still passes.
    QVERIFY(stamped >= before.addMSecs(-before.time().msec()));
    QVERIFY(stamped <= QDateTime::currentDateTime());
}

void TestOperatorsLog::operatorNameCut_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("op");
    // The twelve-character name is stored for slot 3; the log keeps its first ten, and nobody
    // logged in gives an empty op rather than a failed write.
    QTest::newRow("twelve characters") << 3 << "一二三四五六七八九十壹贰";
    QTest::newRow("super user") << 0 << "超级用户";
    QTest::newRow("nobody") << -1 << "";
}

void TestOperatorsLog::operatorNameCut()
{
    QFETCH(int, slot);
    QFETCH(QString, op);
    OperatorsFixture::addOperator(3, QStringLiteral("一二三四五六七八九十壹贰"));
    OperatorSession::instance().setCurrent(slot);
    QVERIFY(WriteLog(62, 0, 1, 0, QString(), QString(), QStringLiteral("x"), 1000));
    // left(10) cuts only the twelve-character name; shorter names compare unchanged.
    QCOMPARE(OperatorsFixture::logRows().first().op, op.left(10));
}

void TestOperatorsLog::kinds()
{
    const QList<LogKind> kinds = OperationLogQuery::loadKinds();
    QList<int> keys;
    for (const LogKind &k : kinds)
        keys.append(k.key);
    // In the seeded table the kinds are these 20 keys in ascending order, and the last one is the
    // log-deletion kind 98.
    QCOMPARE(keys, (QList<int>{61, 62, 63, 64, 65, 66, 67, 68, 69, 76, 77, 81, 86, 87, 91, 92, 93, 94, 97, 98}));
    QCOMPARE(kinds.last().name, QStringLiteral("日志删除"));
    QCOMPARE(kinds.last().nameEng, QStringLiteral("LogPruning"));

    // At most 26 kinds are listed.
    QSqlQuery q(Db::switchDb());
    for (int key = 100; key < 120; ++key) {
        // Rows added to UserRight with RightGrp 'L' are picked up as kinds.
        q.prepare(QStringLiteral("INSERT INTO UserRight (UserKey, RightName, RightGrp) VALUES (?, ?, 'L')"));
        q.addBindValue(key);
        q.addBindValue(QStringLiteral("种类%1").arg(key));
        QVERIFY(q.exec());
    }
    const QList<LogKind> capped = OperationLogQuery::loadKinds();
    // The 20 seeded kinds plus keys 100-105 reach the cap of 26, so 105 is the last one listed and
    // 106-119 are dropped.
    QCOMPARE(capped.size(), 26);
    QCOMPARE(capped.last().key, 105);
}

void TestOperatorsLog::likePrefix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("plain") << "管理员" << "管理员%";
    QTest::newRow("percent") << "50%" << "50\\%%";
    QTest::newRow("underscore") << "a_b" << "a\\_b%";
    QTest::newRow("escape character") << "a\\b" << "a\\\\b%";
    // A quote is not doubled, so the pattern only works as a bound value, as the quote rows of
    // filters show.
    QTest::newRow("quote") << "O'B" << "O'B%";
    // Empty text gives a lone "%", which matches any value.
    QTest::newRow("empty") << "" << "%";
}

void TestOperatorsLog::likePrefix()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QCOMPARE(OperationLogQuery::likePrefix(text), pattern);
}

void TestOperatorsLog::wholeDay()
{
    // Entries fall one second either side of 18 November 2010 and inside it.
    for (const char *t : {"2010-11-17 23:59:59", "2010-11-18 00:00:00", "2010-11-18 12:30:00", "2010-11-18 23:59:59",
                          "2010-11-19 00:00:00"})
        writeAs(1, QString::fromLatin1(t));
    const QDate day(2010, 11, 18);
    QList<LogEntry> rows;
    QCOMPARE(OperationLogQuery::query(dayFilter(QStringLiteral("管理员"), day, day), rows),
             OperationLogQuery::Outcome::Ok);
    // The last day is inclusive up to 23:59:59, and midnight of the next day is left out.
    QCOMPARE(times(rows), (QStringList{"2010-11-18 00:00:00", "2010-11-18 12:30:00", "2010-11-18 23:59:59"}));

    // Widening the range to 17-18 November adds the 23:59:59 entry of the 17th, making four rows.
    QCOMPARE(OperationLogQuery::query(dayFilter(QStringLiteral("管理员"), day.addDays(-1), day), rows),
             OperationLogQuery::Outcome::Ok);
    QCOMPARE(rows.size(), 4);
}

void TestOperatorsLog::badRangeAndMissingOperator_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");

    const QDate day(2010, 11, 18);
    // A first day after the last day, or no first day at all, is BadRange; an op of spaces only
    // counts as no operator.
    QTest::newRow("first after last") << "管理员" << day << day.addDays(-1) << int(OperationLogQuery::Outcome::BadRange)
                                      << "查询的起始时间必须小于截止时间!";
    QTest::newRow("no first day") << "管理员" << QDate() << day << int(OperationLogQuery::Outcome::BadRange)
                                  << "查询的起始时间必须小于截止时间!";
    QTest::newRow("no operator") << "  " << day << day << int(OperationLogQuery::Outcome::NoOperator)
                                 << "请先选择操作员！";
}

void TestOperatorsLog::badRangeAndMissingOperator()
{
    QFETCH(QString, op);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, outcome);
    QFETCH(QString, message);

    writeAs(1, QStringLiteral("2010-11-18 12:00:00"));
    QList<LogEntry> rows;
    // rows starts empty, so this checks that a refused query adds nothing.
    QCOMPARE(int(OperationLogQuery::query(dayFilter(op, first, last), rows)), outcome);
    QVERIFY(rows.isEmpty());

    // find reports the same refusal through the prompter, with that row's message, and leaves the
    // grid empty.
    ScriptedPrompter prompter;
    LogBrowser browser;
    QVERIFY(!browser.find(dayFilter(op, first, last)));
    QCOMPARE(prompter.texts(), QStringList{message});
    QCOMPARE(browser.model()->rowCount(), 0);
}

void TestOperatorsLog::filters_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("kind"); // 0: no kind chosen
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("descriptions");

    // Slots 3-9 pair each special character with a near miss (50%off and 50xoff, a_b and axb, b\s
    // and bxs), so an unescaped wildcard would return both entries of a pair.
    QTest::newRow("operator only") << "管理员" << 0 << "" << QStringList{"a1", "a2", "a3"};
    // The operator matches by its beginning, so "管理" finds all three of the administrator's
    // entries.
    QTest::newRow("operator by its beginning") << "管理" << 0 << "" << QStringList{"a1", "a2", "a3"};
    QTest::newRow("kind") << "管理员" << 97 << "" << QStringList{"a2"};
    QTest::newRow("code by its beginning") << "管理员" << 0 << "80" << QStringList{"a1", "a3"};
    QTest::newRow("kind and code") << "管理员" << 62 << "8001" << QStringList{"a1"};
    QTest::newRow("percent in the operator") << "50%" << 0 << "" << QStringList{"p1"};
    QTest::newRow("underscore in the operator") << "a_b" << 0 << "" << QStringList{"u1"};
    QTest::newRow("quote in the operator") << "O'Brien" << 0 << "" << QStringList{"q1"};
    // Text with quotes and "or" is just a name prefix that no operator has, so no rows come back.
    QTest::newRow("quote then or") << "' or '1'='1" << 0 << "" << QStringList{};
    QTest::newRow("backslash in the operator") << "b\\s" << 0 << "" << QStringList{"b1"};
    QTest::newRow("percent in the code") << "50%" << 0 << "8%" << QStringList{"p1"};
    // The escaped "8_" is a literal underscore, so a_b's code 8901 does not match.
    QTest::newRow("underscore in the code") << "a_b" << 0 << "8_" << QStringList{};
}

void TestOperatorsLog::filters()
{
    QFETCH(QString, op);
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QStringList, descriptions);

    // The names go into slots 3-9 in order, so slot 3 is "50%off" and slot 9 is "bxs".
    const QStringList names{"50%off", "50xoff", "a_b", "axb", "O'Brien", "b\\s", "bxs"};
    for (int i = 0; i < names.size(); ++i)
        OperatorsFixture::addOperator(3 + i, names.at(i));
    writeAs(1, QStringLiteral("2010-11-18 08:00:00"), 62, QStringLiteral("8001"), QStringLiteral("a1"));
    writeAs(1, QStringLiteral("2010-11-18 09:00:00"), 97, QString(), QStringLiteral("a2"));
    writeAs(1, QStringLiteral("2010-11-18 10:00:00"), 63, QStringLiteral("8002"), QStringLiteral("a3"));
    writeAs(3, QStringLiteral("2010-11-18 10:00:00"), 62, QStringLiteral("8%01"), QStringLiteral("p1"));
    writeAs(4, QStringLiteral("2010-11-18 10:00:00"), 62, QStringLiteral("8x01"), QStringLiteral("p2"));
    writeAs(5, QStringLiteral("2010-11-18 10:00:00"), 62, QStringLiteral("8901"), QStringLiteral("u1"));
    writeAs(6, QStringLiteral("2010-11-18 10:00:00"), 62, QString(), QStringLiteral("u2"));
    writeAs(7, QStringLiteral("2010-11-18 10:00:00"), 62, QString(), QStringLiteral("q1"));
    writeAs(8, QStringLiteral("2010-11-18 10:00:00"), 62, QString(), QStringLiteral("b1"));
    writeAs(9, QStringLiteral("2010-11-18 10:00:00"), 62, QString(), QStringLiteral("b2"));

    LogFilter filter = dayFilter(op, QDate(2010, 11, 18), QDate(2010, 11, 18));
    // Kind 0 in the table means no kind is set on the filter.
    if (kind)
        filter.kind = kind;
    filter.code = code;
    QList<LogEntry> rows;
    QCOMPARE(OperationLogQuery::query(filter, rows), OperationLogQuery::Outcome::Ok);
    QStringList found;
    for (const LogEntry &e : rows)
        found.append(e.description);
    QCOMPARE(found, descriptions);
    // A lone "%" is escaped to a literal percent, and no operator name starts with one.
    QCOMPARE(OperationLogQuery::query(dayFilter(QStringLiteral("%"), QDate(2010, 11, 18), QDate(2010, 11, 18)), rows),
             OperationLogQuery::Outcome::Ok);
    QVERIFY(rows.isEmpty()); // "%" is a character, not "any operator"
    // All ten entries are still there; querying removes nothing.
    QCOMPARE(OperatorsFixture::logRows().size(), 10);
}

void TestOperatorsLog::grid()
{
    writeAs(1, QStringLiteral("2010-11-18 08:00:00"), 97, QStringLiteral("8001"), QStringLiteral("描述"));
    ScriptedPrompter prompter;
    LogBrowser browser;
    // enter() fills the operator list with the three seeded names and the 20 kinds; the find that
    // follows shows no message.
    browser.enter();
    QCOMPARE(browser.operatorNames(), (QStringList{"超级用户", "管理员", "操作员"}));
    QCOMPARE(browser.kinds().size(), 20);
    QVERIFY(browser.find(dayFilter(QStringLiteral("管理员"), QDate(2010, 11, 18), QDate(2010, 11, 18))));
    QVERIFY(prompter.shown().isEmpty());

    const LogTableModel *m = browser.model();
    QCOMPARE(m->rowCount(), 1);
    QStringList headers;
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c) {
        headers.append(m->headerData(c, Qt::Horizontal).toString());
        cells.append(m->index(0, c).data().toString());
    }
    QCOMPARE(headers, (QStringList{"日期时间", "操作者", "机器名", "类别", "分机/帐号", "金额", "备注"}));
    // Kind 97 is shown by its name, and the amount 12.5 is shown with two decimals.
    QCOMPARE(cells, (QStringList{"2010-11-18 08:00:00", "管理员", QSysInfo::machineHostName().left(50), "操作员管理",
                                 "8001", "12.50", "描述"}));
    QCOMPARE(LogTableModel::columnChars(LogTableModel::Description), 51);
    // The default range for 1 March 2010 starts the day before, 28 February (2010 is not a leap
    // year), and ends on the day itself.
    QCOMPARE(LogBrowser::defaultFirstDay(QDate(2010, 3, 1)), QDate(2010, 2, 28));
    QCOMPARE(LogBrowser::defaultLastDay(QDate(2010, 3, 1)), QDate(2010, 3, 1));
}

void TestOperatorsLog::deleteOld_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<QStringList>("kept"); // descriptions left before the deletion's own entry

    // N = 0 cuts at now itself: "a second ago" goes and "now" stays, so only entries strictly
    // older than now minus N days are deleted. With N = 3 the cutoff is 15 November 14:05:09, so
    // "five days" goes.
    QTest::newRow("N = 0: everything older than now") << "0" << QStringList{"now", "later"};
    QTest::newRow("N = 3") << " 3 " << QStringList{"two days", "a second ago", "now", "later"};
    QTest::newRow("N = 10") << "10" << QStringList{"five days", "two days", "a second ago", "now", "later"};
}

void TestOperatorsLog::deleteOld()
{
    QFETCH(QString, days);
    QFETCH(QStringList, kept);

    // now is passed to deleteOld, so both the cutoff and the deletion's own stamp use this time
    // rather than the clock.
    const QDateTime now = at(QStringLiteral("2010-11-18 14:05:09"));
    LoginAs(1);
    const QList<std::pair<QDateTime, QString>> entries{{now.addDays(-5), "five days"}, {now.addDays(-2), "two days"},
                                                       {now.addSecs(-1), "a second ago"}, {now, "now"},
                                                       {now.addSecs(60), "later"}};
    for (const auto &e : entries)
        QVERIFY(WriteLogAt(e.first, 62, 0, 1, 0, QString(), QString(), e.second, 1000));

    ScriptedPrompter prompter;
    prompter.type(days);
    prompter.answer(true);
    LogBrowser browser;
    // The query runs first, so the grid holds all five rows and can be refilled after the
    // deletion.
    QVERIFY(browser.find(dayFilter(QStringLiteral("管理员"), now.date().addDays(-10), now.date())));
    QCOMPARE(browser.model()->rowCount(), 5);
    QVERIFY(browser.deleteOld(now));
    QCOMPARE(prompter.texts(), (QStringList{"请输入要删除多少天以前的记录", "确实要删除这些记录吗?"}));
    QVERIFY(prompter.shown().first().isInput);
    QVERIFY(!prompter.shown().first().password);

    // The deletion's description contains the trimmed day count, e.g. " 3 " gives "删除3天以前的工作日志".
    const QString own = QStringLiteral("删除") + days.trimmed() + QStringLiteral("天以前的工作日志");
    QCOMPARE(OperatorsFixture::logDescriptions(), QStringList(kept) << own);
    const OperatorsFixture::LogRow last = OperatorsFixture::logRows().last();
    // The deletion writes its own entry, kind 98, with state 2 and index 1000, stamped with now.
    QCOMPARE(last.lb, 98);
    QCOMPARE(last.zt, 2);
    QCOMPARE(last.index, 1000);
    QCOMPARE(last.indate, QStringLiteral("2010-11-18 14:05:09"));
    // The grid shows the query again, without the deleted rows.
    QCOMPARE(browser.model()->rowCount(), kept.size() + 1);
}

void TestOperatorsLog::deleteRefused_data()
{
    QTest::addColumn<QString>("answer"); // "<cancel>" cancels the input
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("messages");

    const QString ask = QStringLiteral("请输入要删除多少天以前的记录");
    // Cancelling the input stops before any confirmation is asked.
    QTest::newRow("input cancelled") << "<cancel>" << true << QStringList{ask};
    QTest::newRow("confirmation cancelled") << "0" << false << QStringList{ask, "确实要删除这些记录吗?"};
    // Input must be a whole number from 0 to 36500; anything else gets the range message and no
    // confirmation.
    QTest::newRow("not a number") << "abc" << true << QStringList{ask, "请输入0到36500之间的整数天数!"};
    QTest::newRow("fraction") << "1.5" << true << QStringList{ask, "请输入0到36500之间的整数天数!"};
    QTest::newRow("negative") << "-1" << true << QStringList{ask, "请输入0到36500之间的整数天数!"};
    QTest::newRow("too many days") << "99999999" << true << QStringList{ask, "请输入0到36500之间的整数天数!"};
    QTest::newRow("quote") << "0' or '1'='1" << true << QStringList{ask, "请输入0到36500之间的整数天数!"};
}

void TestOperatorsLog::deleteRefused()
{
    QFETCH(QString, answer);
    QFETCH(bool, confirm);
    QFETCH(QStringList, messages);

    // One entry from 2001, old enough for N = 0 to delete it, so a count that stays at 1 shows
    // that nothing happened.
    writeAs(1, QStringLiteral("2001-01-01 00:00:00"));
    ScriptedPrompter prompter;
    if (answer == QLatin1String("<cancel>"))
        prompter.cancelInput();
    else
        prompter.type(answer);
    prompter.answer(confirm);
    LogBrowser browser;
    // deleteOld returns false on every refusal, and the Log is left as it was.
    QVERIFY(!browser.deleteOld(at(QStringLiteral("2010-11-18 14:05:09"))));
    QCOMPARE(prompter.texts(), messages);
    QCOMPARE(OperatorsFixture::logRows().size(), 1); // nothing deleted, nothing written
}

QTEST_GUILESS_MAIN(TestOperatorsLog)
#include "tst_operators_log.moc"
