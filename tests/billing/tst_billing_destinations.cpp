// The destination table against a real parameter database: the class filter, the search,
// adding, editing and deleting with their rules and rights, a saved row counting for the
// next call record at once, the number probe, and CSV export and import.

#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "billing/DestinationLookup.h"
#include "billing/tariffs/DestCsv.h"
#include "billing/tariffs/DestTable.h"
#include "billing/tariffs/DestinationFamily.h"
#include "core/Database.h"
#include "operators/Operators.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace DestColumns;

namespace {

// Runs one prepared statement on the switch database, binding the values in order to its
// positional placeholders. The result of exec is what it returns; the result of prepare is not
// checked on its own.
bool execSql(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(Db::switchDb());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// Counts Dest rows, adding " WHERE " and the clause only when one is given. For example,
// countWhere("csType = ?", {8}) runs "SELECT count(*) FROM Dest WHERE csType = ?" with 8 bound. It
// returns -1 when the query fails, so a failure is not confused with an empty table.
int countWhere(const QString &where, const QVariantList &values = {})
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT count(*) FROM Dest") + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// Takes every Dest row as "pre|dest|type", ordered by CsId, so two snapshots line up row for row.
// Tests compare a snapshot taken before an action with one taken after it to show that a refused
// or cancelled action changed nothing.
QStringList allRows()
{
    QStringList out;
    QSqlQuery q(Db::switchDb());
    q.exec(QStringLiteral("SELECT csPre, csDest, csType FROM Dest ORDER BY CsId"));
    while (q.next())
        out.append(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') + q.value(2).toString());
    return out;
}

// Succeeds only if the file opens and every byte is written; a short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Each slot runs on a TestHome built new in init, a family loaded new, and operator 0, so row
// changes and operator switches are set up again for every test.
class TestBillingDestinations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void classFilter_data();
    void classFilter();
    void search_data();
    void search();
    void newRowCountsForTheNextRecordAtOnce();
    void editedRowCountsAtOnce();
    void standingFinderFollowsEveryChange_data();
    void standingFinderFollowsEveryChange();
    void deleting_data();
    void deleting();
    void emptyPrefixIsNotSaved();
    void rightRefused();
    void textColours_data();
    void textColours();
    void probe_data();
    void probe();

    void csvRoundTrip();
    void csvParse_data();
    void csvParse();
    void csvImportShowsCountsFirst();
    void csvImportIsOneTransaction();
    void csvImportNeedsTheRight();

private:
    // Scans the model's rows for an exact csPre match and returns -1 when none is shown. The tests
    // read that -1 as "not in the grid".
    int rowOfPrefix(const QString &prefix) const;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<DestinationFamily> m_family;
};

void TestBillingDestinations::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    // Tests that add, edit, delete or import work under operator 0. rightRefused and
    // csvImportNeedsTheRight switch to operator 2 to get the refusal.
    OperatorSession::instance().setCurrent(0);
    m_family = std::make_unique<DestinationFamily>();
    // The model is only used after load has succeeded.
    QVERIFY(m_family->load());
}

void TestBillingDestinations::cleanup()
{
    // Teardown runs in reverse order of creation: the family goes before the stores it was loaded
    // from.
    m_family.reset();
    m_home.reset();
}

int TestBillingDestinations::rowOfPrefix(const QString &prefix) const
{
    const DestModel *model = m_family->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->row(r).csPre == prefix)
            return r;
    }
    return -1;
}

void TestBillingDestinations::classFilter_data()
{
    // A class of -1 stands for every class; the row name for class 9 records that it has no rows.
    QTest::addColumn<int>("callClass");
    QTest::newRow("全部") << -1;
    QTest::newRow("国际") << 0;
    QTest::newRow("港澳台") << 8;
    QTest::newRow("本局内部 (none in the template)") << 9;
}

void TestBillingDestinations::classFilter()
{
    QFETCH(int, callClass);
    m_family->setFilter(callClass);
    const DestModel *model = m_family->model();
    // The expected count is read from the table instead of being fixed. For class 8 it is
    // countWhere("csType = ?", {8}), and only the class-8 case pins that count to 3.
    const int expected = callClass < 0 ? countWhere(QString()) : countWhere(QStringLiteral("csType = ?"), {callClass});
    QCOMPARE(model->rowCount(), expected);
    for (int r = 0; r < model->rowCount(); ++r) {
        // The row's class is checked only when one class is chosen; with -1, rows of every class
        // are allowed.
        if (callClass >= 0)
            QCOMPARE(model->row(r).csType, callClass);
        // For every row shown, the TypeName column must equal typeName of that row's csType.
        QCOMPARE(model->data(model->index(r, TypeName)).toString(), model->typeName(model->row(r).csType));
    }
    if (callClass == 8) {
        QCOMPARE(expected, 3);
        QCOMPARE(model->data(model->index(0, TypeName)).toString(), QStringLiteral("港澳台"));
    }
}

void TestBillingDestinations::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix"); // the row found; empty: none
    QTest::newRow("a prefix") << "010" << "010";
    QTest::newRow("a name") << "上海" << "021";
    QTest::newRow("a prefix before a name") << "00" << "00";
    QTest::newRow("nothing") << "0999" << "";
}

void TestBillingDestinations::search()
{
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    ScriptedPrompter prompter;
    // Filtering to class 8 first lets the check below show that find switches the filter back to
    // -1.
    m_family->setFilter(8); // the search goes back to every class
    const int row = m_family->find(text);
    QCOMPARE(m_family->model()->filter(), -1);
    // When nothing is found, exactly one prompt appears, with the searched text set between the
    // fixed words, and its caption is checked.
    if (prefix.isEmpty()) {
        QCOMPARE(row, -1);
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有找到") + text + QStringLiteral("字头/地名")});
        QCOMPARE(prompter.shown().last().caption, QStringLiteral("提示"));
    } else {
        // When a row is found, no prompt appears and the returned row carries the expected prefix.
        // The "00" case expects the prefix row, not a row matched by name.
        QVERIFY(prompter.texts().isEmpty());
        QCOMPARE(m_family->model()->row(row).csPre, prefix);
    }
}

void TestBillingDestinations::newRowCountsForTheNextRecordAtOnce()
{
    // Before the add, this number resolves to the generic long-distance name. After save, the new,
    // longer prefix must win without anything being reloaded.
    QCOMPARE(LookupDestination(QStringLiteral("07551234567")).name, QStringLiteral("国内长途"));
    m_family->add();
    DestModel *model = m_family->model();
    QVERIFY(model->isInserting());
    const int r = model->editingRow();
    // A new row's destination starts as a single blank, the same value that the CSV parser gives
    // an empty name.
    QCOMPARE(model->row(r).csDest, QStringLiteral(" "));
    QVERIFY(model->setData(model->index(r, Pre), QStringLiteral("0755")));
    QVERIFY(model->setData(model->index(r, Dest), QStringLiteral("深圳")));
    QVERIFY(model->setData(model->index(r, TypeName), 1));
    // The class is set by number, and only a class present in the Type table is accepted.
    QVERIFY(!model->setData(model->index(r, TypeName), 77)); // not a class of Type
    // Nothing is stored before "保存".
    QCOMPARE(countWhere(QStringLiteral("csPre = '0755'")), 0);
    m_family->save();
    // A successful save ends the editing state.
    QVERIFY(!model->isEditing());
    const Destination d = LookupDestination(QStringLiteral("07551234567"));
    QCOMPARE(d.name, QStringLiteral("深圳"));
    QCOMPARE(d.callClass, 1);
    QCOMPARE(d.prefix, QStringLiteral("0755"));
    QVERIFY(rowOfPrefix(QStringLiteral("0755")) >= 0);
}

void TestBillingDestinations::editedRowCountsAtOnce()
{
    DestModel *model = m_family->model();
    const int r = rowOfPrefix(QStringLiteral("010"));
    m_family->edit(r);
    QVERIFY(model->setData(model->index(r, Dest), QStringLiteral("北京市")));
    m_family->save();
    // The saved name reaches LookupDestination at once.
    QCOMPARE(LookupDestination(QStringLiteral("01012345678")).name, QStringLiteral("北京市"));
    // "取消" forgets what was typed.
    m_family->edit(rowOfPrefix(QStringLiteral("010")));
    QVERIFY(model->setData(model->index(rowOfPrefix(QStringLiteral("010")), Dest), QStringLiteral("别处")));
    // Cancel puts back the name that was saved before, in the model and for lookups alike.
    m_family->cancel();
    QCOMPARE(model->row(rowOfPrefix(QStringLiteral("010"))).csDest, QStringLiteral("北京市"));
    QCOMPARE(LookupDestination(QStringLiteral("01012345678")).name, QStringLiteral("北京市"));
}

void TestBillingDestinations::standingFinderFollowsEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("added") << "add" << "07551234567" << "国内长途" << "深圳";
    QTest::newRow("edited") << "edit" << "01012345678" << "北京" << "北京市";
    QTest::newRow("deleted") << "delete" << "01012345678" << "北京" << "国内长途";
    QTest::newRow("imported") << "import" << "07551234567" << "国内长途" << "深圳";
}

void TestBillingDestinations::standingFinderFollowsEveryChange()
{
    QFETCH(QString, change);
    QFETCH(QString, number);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // A finder that stays open on a connection of its own, as the call-record writer's does,
    // names the next record by the table as it is after each change.
    const QString name = QStringLiteral("standing-finder");
    {
        // This is a separate, named SQLite connection, opened before the change. It lives inside
        // the block so that db and finder are destroyed before removeDatabase, which Qt expects to
        // be called only once no handle to the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_home->paths().switchDb());
        QVERIFY(db.open());
        DestinationFinder finder(db);
        QCOMPARE(finder.find(number).name, before);

        ScriptedPrompter prompter;
        // A yes answer confirms the delete question and the import question; the add and edit
        // paths show no prompt here.
        prompter.answer(true);
        DestModel *model = m_family->model();
        if (change == QLatin1String("add")) {
            m_family->add();
            const int r = model->editingRow();
            QVERIFY(model->setData(model->index(r, Pre), QStringLiteral("0755")));
            QVERIFY(model->setData(model->index(r, Dest), QStringLiteral("深圳")));
            m_family->save();
        } else if (change == QLatin1String("edit")) {
            const int r = rowOfPrefix(QStringLiteral("010"));
            m_family->edit(r);
            QVERIFY(model->setData(model->index(r, Dest), QStringLiteral("北京市")));
            m_family->save();
        } else if (change == QLatin1String("delete")) {
            m_family->remove(rowOfPrefix(QStringLiteral("010")));
        } else {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("in.csv"));
            QVERIFY(writeFile(path, QByteArray("0755,深圳,1\n")));
            QVERIFY(m_family->importCsv(path));
        }
        // Both the lookup for each call and the finder that stayed open must give the new name.
        QCOMPARE(LookupDestination(number).name, after);
        QCOMPARE(finder.find(number).name, after);
        // The finder is finished while its connection is still open.
        finder.finish();
    }
    QSqlDatabase::removeDatabase(name);
}

void TestBillingDestinations::deleting_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("deleted");
    // Each default prefix stays in the table even when the operator would confirm, so its row
    // expects deleted to be false.
    for (const char *p : {"A", "B", "C", "C1", "C2", "C3", "C4", "0", "00"})
        QTest::addRow("default %s", p) << QString::fromLatin1(p) << true << false;
    QTest::newRow("cancelled") << "010" << false << false;
    QTest::newRow("confirmed") << "010" << true << true;
}

void TestBillingDestinations::deleting()
{
    QFETCH(QString, prefix);
    QFETCH(bool, confirm);
    QFETCH(bool, deleted);
    ScriptedPrompter prompter;
    prompter.answer(confirm);
    const int before = countWhere(QString());
    m_family->remove(rowOfPrefix(prefix));
    const bool isDefault = DestTable::isDefaultPrefix(prefix);
    // isDefaultPrefix decides which of the two prompts is expected.
    if (isDefault) {
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("不能删除缺省字头！")});
    } else {
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("是否确定删除该字头:") + prefix + QStringLiteral(" ?")});
        // The delete question offers OK and Cancel, with No as the default.
        QCOMPARE(prompter.shown().last().buttons, Prompter::Buttons::OkCancel);
        QVERIFY(prompter.shown().last().defaultNo);
    }
    // Both prompts use the same caption.
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QCOMPARE(countWhere(QString()), deleted ? before - 1 : before);
    // A deleted row also leaves the grid; a kept one is still found there.
    QCOMPARE(rowOfPrefix(prefix) < 0, deleted);
}

void TestBillingDestinations::emptyPrefixIsNotSaved()
{
    ScriptedPrompter prompter;
    const int before = countWhere(QString());
    m_family->add();
    // Saving with an empty prefix shows one prompt, keeps the row in editing and writes nothing.
    m_family->save();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("您不能保存空的字头")});
    QVERIFY(m_family->model()->isEditing()); // the operator may still type it
    QCOMPARE(countWhere(QString()), before);
    // A prefix of eleven characters or with a blank is no prefix.
    DestModel *model = m_family->model();
    QVERIFY(!model->setData(model->index(model->editingRow(), Pre), QStringLiteral("01234567890")));
    QVERIFY(!model->setData(model->index(model->editingRow(), Pre), QStringLiteral("01 2")));
}

void TestBillingDestinations::rightRefused()
{
    ScriptedPrompter prompter;
    const QStringList before = allRows();
    OperatorSession::instance().setCurrent(2); // the front desk: no right 77
    prompter.answer(true);
    // Six calls follow: add, edit, setData, save, cancel and remove. Each one shows the refusal
    // once, which gives the six identical texts checked below.
    const int r = rowOfPrefix(QStringLiteral("010"));
    m_family->add();
    m_family->edit(r);
    QVERIFY(!m_family->model()->setData(m_family->model()->index(r, Dest), QStringLiteral("x")));
    m_family->save();
    m_family->cancel();
    m_family->remove(r);
    QCOMPARE(prompter.texts(), QStringList(6, QStringLiteral("没有本功能的操作权限")));
    QCOMPARE(allRows(), before);
    // No edit is left open, because both add and edit were refused.
    QVERIFY(!m_family->model()->isEditing());
    // Looking does not need the right.
    QVERIFY(m_family->find(QStringLiteral("010")) >= 0);
}

void TestBillingDestinations::textColours_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("color");
    // Prefixes beginning "00" are red. Other prefixes beginning "0" are blue. The rest, mark
    // letters included, get no colour, so the "00" test must come before the "0" test.
    QTest::newRow("00…") << "00852" << "#FF0000";
    QTest::newRow("00") << "00" << "#FF0000";
    QTest::newRow("0…") << "010" << "#0000FF";
    QTest::newRow("other") << "110" << "";
    QTest::newRow("a mark letter") << "C1" << "";
}

void TestBillingDestinations::textColours()
{
    QFETCH(QString, prefix);
    QFETCH(QString, color);
    const DestModel *model = m_family->model();
    // TextColorRole gives the colour as a string, and an empty string means no colour.
    QCOMPARE(model->data(model->index(rowOfPrefix(prefix), Pre), DestModel::TextColorRole).toString(), color);
}

void TestBillingDestinations::probe_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shown");
    // 0085212345678 matches the five-character 00852 rather than the shorter 00. A number made
    // only of blanks gives empty text.
    QTest::newRow("longest prefix") << "0085212345678" << "字头 00852：地名 香港，类型 8 港澳台";
    QTest::newRow("a mark letter") << "A87654321" << "字头 A：地名 本地网，类型 4 本地网";
    QTest::newRow("no prefix") << "88888" << "无匹配字头：地名 市话，类型 5 市话";
    QTest::newRow("nothing typed") << "  " << "";
}

void TestBillingDestinations::probe()
{
    QFETCH(QString, number);
    QFETCH(QString, shown);
    QCOMPARE(m_family->probe(number), shown);
}

void TestBillingDestinations::csvRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dest.csv"));
    // A name holding a comma and double quotes has to be quoted on export, with each inner quote
    // doubled, as the check on the exported bytes shows.
    QVERIFY(execSql(QStringLiteral("INSERT INTO Dest (csPre, csDest, csType) VALUES ('0999', ?, 1)"),
                    {QStringLiteral("逗号,与\"引号\"")}));
    // Names that a spreadsheet would run as formulas, and one that begins with the guard.
    int prefix = 0;
    // The counter gives the prefixes 09980 to 09985, one for each name that begins with =, +, -,
    // @, an apostrophe or a tab.
    for (const QString &name : {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("+86手机"), QStringLiteral("-号"),
                                QStringLiteral("@地"), QStringLiteral("'撇号"), QStringLiteral("\t制表")})
        QVERIFY(execSql(QStringLiteral("INSERT INTO Dest (csPre, csDest, csType) VALUES (?, ?, 2)"),
                        {QStringLiteral("0998%1").arg(prefix++), name}));
    ScriptedPrompter prompter;
    QVERIFY(m_family->exportCsv(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file begins with the UTF-8 byte order mark and the header, and every line ends in CRLF.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "字头,地名,类型\r\n"));
    QVERIFY(bytes.contains("0999,\"逗号,与\"\"引号\"\"\",1\r\n"));
    const QString text = QString::fromUtf8(bytes);
    // Every one of those names is written with one apostrophe in front. The name that already
    // begins with an apostrophe gets a second one, and the = name is also quoted because of its
    // quotes. Since the read-back below finds no updates, exactly one leading apostrophe must be
    // removed on import.
    for (const QString &line : {QStringLiteral("09980,\"'=HYPERLINK(\"\"x\"\")\",2\r\n"), QStringLiteral("09981,'+86手机,2\r\n"),
                                QStringLiteral("09982,'-号,2\r\n"), QStringLiteral("09983,'@地,2\r\n"),
                                QStringLiteral("09984,''撇号,2\r\n"), QStringLiteral("09985,'\t制表,2\r\n")})
        QVERIFY2(text.contains(line), qPrintable(line));

    // Read back, the file changes nothing.
    const auto existing = DestTable::load();
    const auto types = DestTable::types();
    // The parsed file is planned against the live table and the list of classes: no inserts, no
    // updates, no bad lines, and every existing row unchanged.
    const DestCsv::Plan plan = DestCsv::plan(DestCsv::parse(bytes), *existing, *types);
    QVERIFY(plan.inserts.isEmpty());
    QVERIFY(plan.updates.isEmpty());
    QVERIFY(plan.badLines.isEmpty());
    QCOMPARE(plan.unchanged, int(existing->size()));
}

void TestBillingDestinations::csvParse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows"); // "pre|dest|type"
    QTest::addColumn<QList<int>>("bad");
    QTest::newRow("header optional, blank lines skipped")
        << QByteArray("0755,深圳,1\n\n0756,珠海,1\n") << QStringList{"0755|深圳|1", "0756|珠海|1"} << QList<int>{};
    QTest::newRow("quoted line end")
        << QByteArray("\xEF\xBB\xBF字头,地名,类型\r\n0755,\"深\r\n圳\",1\r\n0756,x,1\r\n")
        << QStringList{"0755|深\r\n圳|1", "0756|x|1"} << QList<int>{};
    QTest::newRow("bad lines by number")
        << QByteArray("字头,地名,类型\n0755,深圳\n,无字头,1\n0756,珠海,一\n0757,佛山,1\n")
        << QStringList{"0757|佛山|1"} << QList<int>{2, 3, 4};
    QTest::newRow("GB18030 from an older program")
        << QByteArray("0755,\xC9\xEE\xDB\xDA,1\n") << QStringList{"0755|深圳|1"} << QList<int>{};
    // An empty name is read as a single blank, as a newly added row holds.
    QTest::newRow("an empty name is a blank") << QByteArray("0755,,1\n") << QStringList{"0755| |1"} << QList<int>{};
}

void TestBillingDestinations::csvParse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, bad);
    const DestCsv::Parsed parsed = DestCsv::parse(bytes);
    QStringList got;
    for (const DestCsv::Line &l : parsed.rows)
        got.append(l.row.csPre + QLatin1Char('|') + l.row.csDest + QLatin1Char('|') + QString::number(l.row.csType));
    QCOMPARE(got, rows);
    QCOMPARE(parsed.badLines, bad);
}

void TestBillingDestinations::csvImportShowsCountsFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    QVERIFY(writeFile(path, QByteArray("字头,地名,类型\n"
                                       "0755,深圳,1\n"      // new
                                       "010,北京市,1\n"     // changed name
                                       "021,上海,1\n"       // unchanged
                                       "0756,珠海,77\n"     // no such class
                                       "0757,佛山\n"        // too few fields
                                       "0755,深圳市,1\n"))); // the last line of a prefix counts
    ScriptedPrompter prompter;
    const QStringList before = allRows();
    prompter.answer(false);
    // Answering no to the count prompt makes the import return false and leaves the rows
    // untouched.
    QVERIFY(!m_family->importCsv(path));
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("导入字头：新增1条，修改1条，不变1条，无效2行（第5、6行）。\n是否导入？")});
    QCOMPARE(allRows(), before);

    prompter.clear();
    prompter.answer(true);
    QVERIFY(m_family->importCsv(path));
    QCOMPARE(prompter.texts().last(), QStringLiteral("导入完成：新增1条，修改1条。"));
    QCOMPARE(LookupDestination(QStringLiteral("0755888")).name, QStringLiteral("深圳市"));
    QCOMPARE(LookupDestination(QStringLiteral("010888")).name, QStringLiteral("北京市"));
    // Only 0755 is new, so the table grows by exactly one row.
    QCOMPARE(countWhere(QString()), int(before.size()) + 1);
    QVERIFY(rowOfPrefix(QStringLiteral("0755")) >= 0); // the grid shows it
}

void TestBillingDestinations::csvImportIsOneTransaction()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    QVERIFY(writeFile(path, QByteArray("0755,深圳,1\n010,北京市,1\n0999,拒绝,1\n")));
    // The trigger aborts the insert of 0999, which comes after the 0755 insert and the 010 update
    // in the file. Because the rows come out identical, those earlier writes were undone with it.
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Dest WHEN NEW.csPre = '0999' BEGIN "
                                   "SELECT RAISE(ABORT, 'refused'); END")));
    ScriptedPrompter prompter;
    prompter.answer(true);
    const QStringList before = allRows();
    QVERIFY(!m_family->importCsv(path));
    QCOMPARE(prompter.texts().last(), QStringLiteral("操作出现异常！"));
    QCOMPARE(allRows(), before);
}

void TestBillingDestinations::csvImportNeedsTheRight()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    QVERIFY(writeFile(path, QByteArray("0755,深圳,1\n")));
    OperatorSession::instance().setCurrent(2);
    ScriptedPrompter prompter;
    prompter.answer(true);
    const QStringList before = allRows();
    QVERIFY(!m_family->importCsv(path));
    // Under operator 2, the refusal is the only prompt; the count prompt never appears.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
    QCOMPARE(allRows(), before);
}

QTEST_MAIN(TestBillingDestinations)
#include "tst_billing_destinations.moc"
