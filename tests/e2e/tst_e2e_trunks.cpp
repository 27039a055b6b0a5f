// Trunk parameters against viva-sim over loopback TCP: the full read leaves TrkPara and
// the trunk array equal to the exchange, an edit changes the copies only when the exchange
// answers, and a type write changes the six trunks of the board.

#include "E2eRig.h"
#include "ScriptedPrompter.h"

#include "app/AppCore.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "core/TextHelpers.h"
#include "params/CellMarks.h"
#include "params/trunks/TfrmUTrkParaEditSetBatch.h"
#include "params/trunks/TrkCodec.h"
#include "params/trunks/TrunksPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

QString trkPara(int trunk, const QString &column)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT \"%1\" FROM TrkPara WHERE CsIndex = ?").arg(column));
    q.addBindValue(trunk);
    if (!q.exec() || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

struct Rig
{
    SimInProcess sim;
    ProgramFolder folder;
    std::unique_ptr<AppCore> core;

    bool start()
    {
        if (!sim.start())
            return false;
        folder.useTcp(sim.port());
        core = startProgram(folder);
        // The loading sequence logs in the default operator; the super user holds right 64.
        OperatorSession::instance().setCurrent(0);
        return core != nullptr;
    }
    const TrunkModel *model() { return core->trunks().model(); }

    // Every setting of every equipped trunk whose row differs from what the exchange
    // holds (read through the program's own decoding), and every trunk whose record
    // differs from a fresh load of its row.
    QStringList mismatches(const QList<int> &subCodes = vivasim::TrunkFamily::subCodes())
    {
        QStringList out;
        const vivasim::TrunkFamily &trunks = sim.exchange().trunks();
        for (int t = 0; t < trunks.count(); ++t) {
            for (int s : subCodes) {
                const auto decoded = TrkCodec::decode(s, Num::hex4(t) + trunks.value(t, s));
                const QString column = decoded ? Trk::columnName(decoded->column) : QString();
                if (!decoded || trkPara(t, column) != decoded->table)
                    out.append(QStringLiteral("%1/%2: %3").arg(t).arg(s).arg(trunks.value(t, s)));
            }
        }
        TrunkModel fresh;
        fresh.LoadTrkPara(model()->trunkCount(), model()->extensionCount());
        for (int t = 0; t < 15; ++t) {
            if (!(fresh.record(t) == model()->record(t)))
                out.append(QStringLiteral("record %1").arg(t));
        }
        return out;
    }
};

} // namespace

class TestE2eTrunks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readAllTrunks();
    void batchReadsEveryField();
    void feeEditChangesCopiesOnlyOnTheAnswer();
    void typeWriteChangesTheBoard();
};

void TestE2eTrunks::readAllTrunks()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    QCOMPARE(rig.model()->trunkCount(), 12);
    QVERIFY(rig.mismatches().size() > 12);

    // The hidden "参数提取" of the trunk page.
    TrunksPage page(&rig.core->trunks());
    auto *read = page.findChild<QPushButton *>(QStringLiteral("ButtonDownTrkEx"));
    QVERIFY(read);
    read->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC4001FF")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.mismatches().isEmpty(), 20000);
    QCOMPARE(rig.model()->shownText(0, QStringLiteral("TrkGroupCall")), QStringLiteral("8001,8002,8003"));
    QCOMPARE(rig.model()->shownText(7, QStringLiteral("TrkType")), QStringLiteral("无线中继"));
    QCOMPARE(rig.model()->shownText(4, QStringLiteral("AddIP")), QStringLiteral("17951"));
    QCOMPARE(rig.model()->shownText(3, QStringLiteral("TrkDayConnect")), QStringLiteral("转接"));
    QCOMPARE(rig.model()->shownText(3, QStringLiteral("TrkInside1")), QStringLiteral("8001"));
    QVERIFY(!rig.model()->showsTick(10, QStringLiteral("OnOff")));
}

void TestE2eTrunks::batchReadsEveryField()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    QList<int> read;
    for (int k = 0; k < 23; ++k)
        read.append(TrkBatch::field(k).subCode);
    QVERIFY(rig.mismatches(read).size() > 12);

    // "批处理" on the trunk page, mode 0, trunks 1-12, all 23 fields.
    TrunksPage page(&rig.core->trunks());
    page.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    TfrmUTrkParaEditSetBatch *w = page.batchWindow();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->beginEdit()->text(), QStringLiteral("1"));
    QCOMPARE(w->lastEdit()->text(), QStringLiteral("12"));
    for (int k = 0; k < 23; ++k)
        w->fieldBox(k)->setChecked(true);
    w->findChild<QPushButton *>(QStringLiteral("BitBtn_ok"))->click();
    QCOMPARE(rig.core->batch().state(), BatchState::TrunksReading);
    QCOMPARE(rig.model()->markCount(CellMarks::batchRead()), 23 * 12);

    // The reads go one after the other, each on the echo of the one before; the session's
    // own timer ends the run, and the window sums it up until it is closed.
    QTRY_COMPARE_WITH_TIMEOUT(rig.core->batch().state(), BatchState::None, 20000);
    QVERIFY(w->isVisible() && w->showsSummary());
    QTRY_COMPARE_WITH_TIMEOUT(w->progressLabel()->text(), QStringLiteral("发送 23 条，确认 23 条，未应答 0 条，跳过 0 项"), 5000);
    w->closeButton()->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(rig.model()->markCount(CellMarks::batchRead()), 0);
    QVERIFY2(rig.mismatches(read).isEmpty(), qPrintable(rig.mismatches(read).join(QLatin1Char(' '))));
    QCOMPARE(rig.sim.received().filter(QRegularExpression(QStringLiteral("^CC40\\d{2}0000000B$"))).size(), 23);
    QVERIFY(rig.sim.received().contains(QStringLiteral("CC0400")));
    QCOMPARE(rig.model()->shownText(0, QStringLiteral("TrkGroupCall")), QStringLiteral("8001,8002,8003"));
}

void TestE2eTrunks::feeEditChangesCopiesOnlyOnTheAnswer()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    TrunksPage page(&rig.core->trunks());
    page.resize(1200, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridTrkEx"));
    QVERIFY(grid);
    const int fee = TrkGrid::columnOfKey(QStringLiteral("TrkFee"));
    const QModelIndex cell = grid->model()->index(2, fee);
    QCOMPARE(cell.data().toString(), QStringLiteral("延时"));
    QCOMPARE(rig.sim.exchange().trunks().value(2, 4), QStringLiteral("01"));

    grid->scrollTo(cell);
    const QPoint centre = grid->visualRect(cell).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // Sent, and nothing changed until the exchange answers: the cell shows the value went.
    QCOMPARE(cell.data().toString(), CellMarks::batchSent());
    QCOMPARE(trkPara(2, QStringLiteral("CsTrkFee")), QStringLiteral("0"));
    QCOMPARE(rig.model()->record(2).trkFee, 0);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC4204000201")), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(cell.data().toString(), QStringLiteral("反极"), 5000);
    QCOMPARE(trkPara(2, QStringLiteral("CsTrkFee")), QStringLiteral("1"));
    QCOMPARE(rig.model()->record(2).trkFee, 1);

    // A value the exchange does not take: the echo carries what it holds.
    rig.core->trunks().editCell(2, QStringLiteral("TrkFee"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC4204000202")), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(cell.data().toString(), QStringLiteral("智能"), 5000);
}

void TestE2eTrunks::typeWriteChangesTheBoard()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    TrunkFamily &family = rig.core->trunks();
    // Unknown types: a double-click sends nothing.
    family.editCell(8, QStringLiteral("TrkType"));
    family.readAll();
    QTRY_COMPARE_WITH_TIMEOUT(rig.model()->shownText(8, QStringLiteral("TrkType")), QStringLiteral("无线中继"), 10000);
    QVERIFY(!rig.sim.received().join(QLatin1Char(' ')).contains(QStringLiteral("CC4202")));

    family.editCell(8, QStringLiteral("TrkType"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC4202000800")), 5000);
    for (int t = 6; t <= 11; ++t)
        QTRY_COMPARE_WITH_TIMEOUT(rig.model()->shownText(t, QStringLiteral("TrkType")), QStringLiteral("环路中继"), 5000);
    for (int t = 6; t <= 11; ++t) {
        QCOMPARE(rig.sim.exchange().trunks().value(t, 2), QStringLiteral("00"));
        QCOMPARE(trkPara(t, QStringLiteral("CsTrkType")), QStringLiteral("0"));
    }
    QCOMPARE(rig.model()->shownText(5, QStringLiteral("TrkType")), QStringLiteral("环路中继"));
    QCOMPARE(trkPara(12, QStringLiteral("CsTrkType")), QString());
    QVERIFY(rig.mismatches().isEmpty());
}

QTEST_MAIN(TestE2eTrunks)
#include "tst_e2e_trunks.moc"
