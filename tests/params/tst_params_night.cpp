// Night-service periods: the times of messages "17" and "18" kept in step in AutoTimes,
// the array and the grid, the operator's typed times, and the page "夜服时段".

#include "TestLink.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/night/NightFamily.h"
#include "params/night/NightServicePage.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// Runs one statement on the switch database, binding the values in order. It returns false when
// preparing or executing fails, and the callers turn that into a failed QVERIFY.
bool execSql(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(Db::switchDb());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

QString stored(int period, const QString &column)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT %1 FROM AutoTimes WHERE CsIndex = ?").arg(column));
    q.addBindValue(period);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// Every begin and end as "pb=time" / "pe=time" where table, memory and grid agree on it
// ("" for a time not set), or a note of the disagreement.
QStringList state(const NightModel &model)
{
    QStringList out;
    // Walks all 12 periods, begin then end, so the list always has 24 entries in a fixed order.
    // Period p's begin is at index 2p and its end at 2p+1, so "3b" is at index 6, which received()
    // checks.
    for (int p = 0; p < 12; ++p) {
        for (const int column : {int(NightModel::BeginColumn), int(NightModel::EndColumn)}) {
            const bool begin = column == NightModel::BeginColumn;
            const QString table = stored(p, begin ? QStringLiteral("TimeBegin") : QStringLiteral("TimeEnd"));
            const QString memory = model.time(p, column);
            const QString grid = model.data(model.index(p, column)).toString();
            const QString name = QString::number(p) + (begin ? u'b' : u'e');
            // An entry agrees only when memory equals the grid text and the table matches memory.
            // A table "FFFF" matches only an empty memory time, so a cleared time must be stored
            // as FFFF and shown blank.
            if (memory != grid || (table == QLatin1String("FFFF") ? !memory.isEmpty() : table != memory))
                out.append(name + QStringLiteral(" table %1 memory %2 grid %3").arg(table, memory, grid));
            else
                out.append(name + QLatin1Char('=') + memory);
        }
    }
    return out;
}

// Applies "3b=23:59,4e=" to a state.
QStringList changed(QStringList base, const QString &changes)
{
    // Each change replaces the entry whose name before '=' matches, so "3b=" leaves period 3's
    // begin empty. An empty changes string returns base unchanged, and a name not in the list
    // changes nothing.
    for (const QString &c : changes.split(u',', Qt::SkipEmptyParts)) {
        const QString name = c.section(u'=', 0, 0);
        for (QString &entry : base) {
            if (entry.section(u'=', 0, 0) == name)
                entry = c;
        }
    }
    return base;
}

// Concatenates the four-digit fields of a 18 payload with no separator: {"0000","0101"} gives
// "00000101".
QString fields(const QStringList &times)
{
    return times.join(QString());
}

} // namespace

class TestParamsNight : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void received_data();
    void received();
    void failedUpdateChangesNothing();
    void load();
    void edit_data();
    void edit();
    void gateAndLink();
    void page();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<NightFamily> m_family;
    std::unique_ptr<TestLink> m_link;
};

void TestParamsNight::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    // Operator 0 is current, so edits and reads pass the permission check; gateAndLink switches to
    // -1 to see them refused.
    OperatorSession::instance().setCurrent(0);
    // Period 3 runs from 22:00 to 06:00; the others are not set.
    QVERIFY(execSql(QStringLiteral("UPDATE AutoTimes SET TimeBegin = '22:00', TimeEnd = '06:00' WHERE CsIndex = 3")));
    m_link = std::make_unique<TestLink>();
    // The family loads after period 3 is written, so its model starts with 22:00 to 06:00. It then
    // sends through m_link and handles the lines m_link receives.
    m_family = std::make_unique<NightFamily>();
    QVERIFY(m_family->load());
    m_family->setCommandSink(m_link.get());
    m_family->registerHandlers(*m_link);
}

void TestParamsNight::cleanup()
{
    // The family goes before the home that opened the stores it reads.
    m_family.reset();
    m_home.reset();
}

void TestParamsNight::received_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("changes");

    // Twelve hour-minute pairs in hex, in the same order as allTwelve: "0A0A" is 10:10 and "173B"
    // is 23:59.
    const QStringList twelve{"0000", "0101", "0202", "0303", "0404", "0505", "0606", "0707", "0808", "0909", "0A0A", "173B"};
    const QString allTwelve = QStringLiteral("00:00,01:01,02:02,03:03,04:04,05:05,06:06,07:07,08:08,09:09,10:10,23:59");
    // Builds the expected changes for a 18 message, pairing field p with period p: kind 'e' with
    // "00:00,01:01" gives "0e=00:00,1e=01:01".
    auto each = [](const QString &times, QChar kind) {
        QStringList out;
        const QStringList list = times.split(u',');
        for (int p = 0; p < list.size(); ++p)
            out.append(QString::number(p) + kind + u'=' + list.at(p));
        return out.join(u',');
    };

    // A 17 line is "CC17", then 01 for a begin or 02 for an end, a four-digit period, and hour and
    // minute in hex: "0003" "17" "3B" sets period 3's begin to 23:59. An FF hour clears the time.
    // Hour 24, minute 60, period 000C, which 3, a short payload or a non-hex digit each leave
    // every copy unchanged.
    QTest::newRow("begin 23:59") << "CC17010003173B" << "3b=23:59";
    QTest::newRow("hour FF clears") << "CC17010003FF00" << "3b=";
    QTest::newRow("24:00 changes nothing") << "CC170100031800" << "";
    QTest::newRow("end 08:30") << "CC17020003081E" << "3e=08:30";
    QTest::newRow("minute 60") << "CC17020003083C" << "";
    QTest::newRow("period 000C ignored") << "CC1701000C0800" << "";
    QTest::newRow("period 000B") << "CC1701000B0800" << "11b=08:00";
    QTest::newRow("which 3 ignored") << "CC170300030800" << "";
    QTest::newRow("short payload") << "CC1701000308" << "";
    QTest::newRow("not hex") << "CC170100G30800" << "";
    // A 18 line carries 00 for begins or 01 for ends, then the fields; 02 and FF in that place are
    // ignored.
    QTest::newRow("18 01 sets twelve ends") << "CC1801" + fields(twelve) << each(allTwelve, u'e');
    QTest::newRow("18 00 sets twelve begins") << "CC1800" + fields(twelve) << each(allTwelve, u'b');
    // Periods 0 to 2 are already unset, so FFFF there changes nothing. Period 3's "FF00" clears
    // its 22:00 begin, and the eight "0800" fields set periods 4 to 11.
    QTest::newRow("18 00 clears where FF") << "CC1800" + QStringLiteral("FFFF").repeated(3) + "FF00" + QStringLiteral("0800").repeated(8)
                                           << "3b=,4b=08:00,5b=08:00,6b=08:00,7b=08:00,8b=08:00,9b=08:00,10b=08:00,11b=08:00";
    // Field 3 is "1800", hour 24, so period 3 keeps its 06:00 end while the eleven other fields
    // still apply.
    QTest::newRow("18 01 one bad time") << "CC1801" + fields(twelve.mid(0, 3)) + "1800" + fields(twelve.mid(4))
                                        << "0e=00:00,1e=01:01,2e=02:02,4e=04:04,5e=05:05,6e=06:06,7e=07:07,8e=08:08,9e=09:09,10e=10:10,11e=23:59";
    // A message with only three fields sets those three periods and leaves the others.
    QTest::newRow("18 01 three fields only") << "CC1801" + fields(twelve.mid(0, 3)) << "0e=00:00,1e=01:01,2e=02:02";
    QTest::newRow("18 02 ignored") << "CC1802" + fields(twelve) << "";
    QTest::newRow("18 FF ignored") << "CC18FF" + fields(twelve) << "";
}

void TestParamsNight::received()
{
    QFETCH(QString, line);
    QFETCH(QString, changes);
    const NightModel *model = m_family->model();
    const QStringList before = state(*model);
    // Checks the fixture: index 6 is period 3's begin, written by init().
    QCOMPARE(before.at(6), QStringLiteral("3b=22:00"));
    m_link->receive(line);
    // Comparing the whole 24-entry state also proves that no other time moved.
    QCOMPARE(state(*model), changed(before, changes));
}

void TestParamsNight::failedUpdateChangesNothing()
{
    const NightModel *model = m_family->model();
    // The trigger makes every update of TimeBegin abort, so storing a begin fails while TimeEnd
    // still updates.
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER refuse_begin BEFORE UPDATE OF TimeBegin ON AutoTimes "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const QStringList before = state(*model);
    // Counts dataChanged, so a refused store can be shown to leave the views unnotified.
    QSignalSpy cells(model, &QAbstractItemModel::dataChanged);
    m_link->receive(QStringLiteral("CC17010003173B"));
    // Memory and grid keep 22:00: when the table refuses, the model changes nothing.
    QCOMPARE(state(*model), before);
    QVERIFY(cells.isEmpty());
    // The end of the same period is another column: it goes through.
    m_link->receive(QStringLiteral("CC17020003173B"));
    QCOMPARE(state(*model), changed(before, QStringLiteral("3e=23:59")));
    QCOMPARE(cells.size(), 1);
    // The single signal covers only the end cell of period 3.
    QCOMPARE(cells.first().first().value<QModelIndex>(), model->index(3, NightModel::EndColumn));
}

void TestParamsNight::load()
{
    // On loading, begin "24:00" becomes empty, end "7:5" is kept as stored, and the 250-character
    // info is cut to 200.
    QVERIFY(execSql(QStringLiteral("UPDATE AutoTimes SET TimeBegin = '24:00', TimeEnd = '7:5', CsInfo = ? WHERE CsIndex = 0"),
                    {QString(250, u'说')}));
    // Neither "abc" nor an empty string loads as a time.
    QVERIFY(execSql(QStringLiteral("UPDATE AutoTimes SET TimeBegin = 'abc', TimeEnd = '' WHERE CsIndex = 11")));
    NightModel model;
    QVERIFY(model.LoadAutoTimes());
    QCOMPARE(model.entry(0).begin, QString());
    QCOMPARE(model.entry(0).end, QStringLiteral("7:5"));
    QCOMPARE(model.entry(0).info, QString(200, u'说'));
    QCOMPARE(model.entry(3).begin, QStringLiteral("22:00"));
    QCOMPARE(model.entry(11).begin, QString());
    QCOMPARE(model.entry(11).end, QString());
    // The grid shows period 3's stored end in the form "06:00".
    QCOMPARE(model.data(model.index(3, NightModel::EndColumn)).toString(), QStringLiteral("06:00"));
    // Row 5's info cell reads the period label with the number 5 + 1 = 6.
    QCOMPARE(model.data(model.index(5, NightModel::InfoColumn)).toString(), QStringLiteral("夜服时段6"));

    // With the table renamed there is nothing to read, and the reload must report failure.
    QVERIFY(execSql(QStringLiteral("ALTER TABLE AutoTimes RENAME TO AutoTimesGone")));
    QVERIFY(!model.LoadAutoTimes());
}

void TestParamsNight::edit_data()
{
    // Grid row 0 is the title row, so period p sits in grid row p+1. Column 2 is the begin and
    // column 3 the end; columns 1 and 4 ask for no input.
    QTest::addColumn<int>("gridRow");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed"); // "<cancel>" cancels; "<none>": no input is asked for
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("warning");

    const QString bad = QStringLiteral("时间格式输入错误，请重新输入！");
    // "0830" becomes hour 08 and minute 1E (30) for period 0000, which is grid row 1 minus one; 02
    // marks the end.
    QTest::newRow("0830 end of row 1") << 1 << 3 << "0830" << "17*02*0000*081E" << "";
    QTest::newRow("0830 begin of row 1") << 1 << 2 << "0830" << "17*01*0000*081E" << "";
    // Grid row 12 is period 11, "000B"; 2359 gives 17 and 3B.
    QTest::newRow("2359 begin of row 12") << 12 << 2 << "2359" << "17*01*000B*173B" << "";
    // Blanks around the digits are trimmed before the time is checked.
    QTest::newRow("blanks around") << 4 << 3 << " 0000 " << "17*02*0003*0000" << "";
    // Four digits are needed, with the hour below 24 and the minute below 60. "0875", "2400" and
    // "830" draw the warning, while input with a colon or a sign is dropped without any message.
    QTest::newRow("0875 warns") << 1 << 3 << "0875" << "" << bad;
    QTest::newRow("2400 warns") << 1 << 3 << "2400" << "" << bad;
    QTest::newRow("830 warns") << 1 << 3 << "830" << "" << bad;
    QTest::newRow("8:30 does nothing") << 1 << 3 << "8:30" << "" << "";
    QTest::newRow("-830 does nothing") << 1 << 3 << "-830" << "" << "";
    // An empty or blank answer clears the whole period, sending FFFF for the begin and then the
    // end, whichever column was edited.
    QTest::newRow("empty clears both") << 4 << 3 << "" << "17*01*0003*FFFF|17*02*0003*FFFF" << "";
    QTest::newRow("blank clears both from begin") << 4 << 2 << " " << "17*01*0003*FFFF|17*02*0003*FFFF" << "";
    QTest::newRow("cancel") << 1 << 2 << "<cancel>" << "" << "";
    QTest::newRow("explanation column") << 1 << 4 << "<none>" << "" << "";
    QTest::newRow("label column") << 1 << 1 << "<none>" << "" << "";
    QTest::newRow("title row") << 0 << 2 << "<none>" << "" << "";
    QTest::newRow("beyond the rows") << 13 << 2 << "<none>" << "" << "";
}

void TestParamsNight::edit()
{
    QFETCH(int, gridRow);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QString, warning);
    // The prompter answers editCell's prompts in queued order: one typed answer or a cancel, or
    // nothing where no input may be asked.
    ScriptedPrompter prompter;
    if (typed == QLatin1String("<cancel>"))
        prompter.cancelInput();
    else if (typed != QLatin1String("<none>"))
        prompter.type(typed);
    const QStringList before = state(*m_family->model());

    m_family->editCell(gridRow, column);
    QCOMPARE(m_link->commands.join(u'|'), sent);
    // Every queued answer must be used, which proves the input was asked when expected.
    QCOMPARE(prompter.unusedAnswers(), 0);
    QList<ScriptedPrompter::Shown> shown = prompter.shown();
    // The first prompt shown is the input, naming the begin for column 2 and the end otherwise.
    if (typed != QLatin1String("<none>")) {
        QVERIFY(!shown.isEmpty());
        const ScriptedPrompter::Shown input = shown.takeFirst();
        QVERIFY(input.isInput);
        QCOMPARE(input.text, QStringLiteral("请输入") + (column == 2 ? QStringLiteral("进入夜服时间") : QStringLiteral("退出夜服时间")));
        QCOMPARE(input.note, QStringLiteral("(时间格式为时时分分HHMM)清除直接空格回车"));
    }
    // After the input only the warning may appear, with caption "Kelvan" and the warning icon.
    if (warning.isEmpty()) {
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, warning);
        QCOMPARE(shown.first().caption, QStringLiteral("Kelvan"));
        QCOMPARE(shown.first().icon, Prompter::Icon::Warning);
    }
    // An edit only sends: the copies wait for the exchange.
    QCOMPARE(state(*m_family->model()), before);
}

void TestParamsNight::gateAndLink()
{
    ScriptedPrompter prompter;
    // The input starts from the cell's time as "hhmm"; a time not set starts empty.
    prompter.cancelInput();
    prompter.cancelInput();
    m_family->editCell(4, 3);
    m_family->editCell(5, 3);
    // Grid row 4 is period 3, whose 06:00 end starts the input as "0600"; grid row 5 is period 4,
    // which is not set.
    QCOMPARE(prompter.shown().at(0).text, QStringLiteral("请输入退出夜服时间"));
    QCOMPARE(prompter.shown().at(0).initial, QStringLiteral("0600"));
    QCOMPARE(prompter.shown().at(1).initial, QString());
    QVERIFY(m_link->commands.isEmpty());
    prompter.clear();

    // readAll asks for everything with "18*FF".
    m_family->readAll();
    QCOMPARE(m_link->commands, QStringList{QStringLiteral("18*FF")});

    // With operator -1, both edits and the read each show the refusal and send nothing. This
    // includes column 4, which asks nothing for operator 0, so the permission check comes first.
    OperatorSession::instance().setCurrent(-1);
    m_family->editCell(1, 2);
    m_family->editCell(1, 4);
    m_family->readAll();
    QCOMPARE(m_link->commands.size(), 1);
    QCOMPARE(prompter.texts(), QStringList(3, QStringLiteral("没有本功能的操作权限")));

    OperatorSession::instance().setCurrent(0);
    prompter.clear();
    // With the link lost nothing is sent and nothing is shown; the typed "0800" stays unused, so
    // no input is asked.
    m_link->loseLink();
    prompter.type(QStringLiteral("0800"));
    m_family->editCell(1, 2);
    m_family->readAll();
    QCOMPARE(m_link->commands.size(), 1);
    QVERIFY(prompter.shown().isEmpty());
    QCOMPARE(prompter.unusedAnswers(), 1);
}

void TestParamsNight::page()
{
    ScriptedPrompter prompter;
    // The page's grid has no title row: model row r is period r, unlike the grid rows that
    // editCell takes.
    NightServicePage page(m_family.get());
    page.show();
    QCOMPARE(page.objectName(), QStringLiteral("TabAutoTime"));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridAutoTime"));
    auto *read = page.findChild<QPushButton *>(QStringLiteral("BitBtn_AutoTime"));
    QVERIFY(grid && read);
    QCOMPARE(read->text(), QStringLiteral("参数提取"));
    QAbstractItemModel *model = grid->model();
    QCOMPARE(model->rowCount(), 12);
    QCOMPARE(model->columnCount(), 5);
    QStringList headers;
    for (int c = 1; c < 5; ++c)
        headers.append(model->headerData(c, Qt::Horizontal).toString());
    QCOMPARE(headers, (QStringList{"夜服时段", "进入夜服时间", "退出夜服时间", "说明"}));
    QStringList numbers;
    QStringList labels;
    for (int r = 0; r < 12; ++r) {
        numbers.append(model->data(model->index(r, 0)).toString());
        labels.append(model->data(model->index(r, 1)).toString());
    }
    QCOMPARE(numbers, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    // Periods 0 to 5 are labelled 1 to 6, periods 6 to 8 Saturday and periods 9 to 11 Sunday.
    QCOMPARE(labels, (QStringList{"1", "2", "3", "4", "5", "6", "周六", "周六", "周六", "周日", "周日", "周日"}));
    QCOMPARE(model->data(model->index(3, 2)).toString(), QStringLiteral("22:00"));

    read->click();
    QCOMPARE(m_link->lastCommand(), QStringLiteral("18*FF"));

    // Double-click on the end of period 3: the input starts from "0600".
    prompter.type(QStringLiteral("0630"));
    const QModelIndex cell = model->index(3, 3);
    const QPoint centre = grid->visualRect(cell).center();
    // The click makes the cell current before the double-click edits it; the centre of visualRect
    // lands inside the cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(prompter.shown().last().initial, QStringLiteral("0600"));
    // "0630" is sent as hour 06 and minute 1E (30).
    QCOMPARE(m_link->lastCommand(), QStringLiteral("17*02*0003*061E"));

    // Enter on the begin of period 0.
    grid->setCurrentIndex(model->index(0, 2));
    prompter.type(QStringLiteral("1800"));
    QTest::keyClick(grid, Qt::Key_Return);
    // "1800" is sent as hour 12, which is 18 in hex.
    QCOMPARE(m_link->lastCommand(), QStringLiteral("17*01*0000*1200"));
    QCOMPARE(prompter.unusedAnswers(), 0);

    // The answer shows in the grid.
    m_link->receive(QStringLiteral("CC170100001200"));
    // The grid shows the new begin only once the exchange's answer arrives.
    QCOMPARE(model->data(model->index(0, 2)).toString(), QStringLiteral("18:00"));
}

QTEST_MAIN(TestParamsNight)
#include "tst_params_night.moc"
