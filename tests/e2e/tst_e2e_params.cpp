// Parameter families against viva-sim: the system block after the handshake, an edit on
// the extension grid that changes the copies only when the exchange answers, and a read
// of all extensions that leaves InsideExt equal to the exchange's state.

#include "E2eRig.h"
#include "ScriptedPrompter.h"

#include "app/AppCore.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "core/TextHelpers.h"
#include "params/extensions/ExtCodec.h"
#include "params/extensions/ExtFields.h"
#include "params/extensions/ExtensionsPage.h"
#include "params/system/SysParaCodec.h"
#include "params/system/SysParaLayout.h"
#include "params/system/SystemParamsPage.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

// Holds one simulator, one program folder and one program core for a single test; `core` stays
// null until `start` succeeds.
struct Rig
{
    SimInProcess sim;
    ProgramFolder folder;
    std::unique_ptr<AppCore> core;

    // Starts the simulator first, then points the folder at the simulator's port, so the program
    // is told which port to use only after the simulator is running. Returns false if the
    // simulator does not start or if `startProgram` gives back no core.
    bool start()
    {
        if (!sim.start())
            return false;
        folder.useTcp(sim.port());
        core = startProgram(folder);
        return core != nullptr;
    }
};

} // namespace

class TestE2eParams : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void systemPageShowsTheExchange();
    void extensionEditChangesCopiesOnlyOnTheAnswer();
    void readAllExtensions();
};

void TestE2eParams::systemPageShowsTheExchange()
{
    Rig rig;
    QVERIFY(rig.start());
    SystemParamsPage page(&rig.core->system());
    page.show();
    // The grid is looked up by object name, so a page that builds no such table yields null and
    // the test stops at the next check.
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridSys"));
    QVERIFY(grid);
    // Maps a parameter number to its table row and then to its grid row. The grid rows come back
    // 1-based, hence `gridRow - 1`. Column 2 holds the shown value.
    auto shown = [&](int parameter) {
        const int gridRow = SysParaLayout::gridRowOfTableRow(SysParaLayout::tableRowOfParameter(parameter));
        return grid->model()->data(grid->model()->index(gridRow - 1, 2)).toString();
    };

    const vivasim::SystemFamily &exchange = rig.sim.exchange().system();
    const QString version = exchange.field(0);
    // The exchange's version field is shown as "V", the first two characters as a decimal number
    // without leading zeros, a dot, then the next four characters; a field beginning "021005"
    // gives "V2.1005".
    const QString expectedVersion =
        QStringLiteral("V") + QString::number(version.left(2).toInt()) + QLatin1Char('.') + version.mid(2, 4);
    // The system block arrives after the handshake, so the first check waits; the later ones can
    // compare at once.
    QTRY_COMPARE_WITH_TIMEOUT(shown(0), expectedVersion, 5000);
    // Fields 3 and 5 are hexadecimal at the exchange but decimal in the grid, e.g. "78" is shown
    // as "120". Field 3 is also the extension count the system model reports.
    QCOMPARE(shown(3), QString::number(exchange.field(3).toInt(nullptr, 16)));
    QCOMPARE(shown(5), QString::number(exchange.field(5).toInt(nullptr, 16)));
    QCOMPARE(rig.core->system().model()->extensionCount(), exchange.field(3).toInt(nullptr, 16));

    // Every parameter the grid shows went through the same decoding as the exchange's field.
    for (int n = 3; n <= 47; ++n) {
        if (n == 11 || n == 12)
            continue;
        // Decoding takes the extension model, so a parameter's text may depend on the extensions
        // the program holds.
        const auto expected = SysParaCodec::displayText(n, exchange.field(n), rig.core->extensions().model());
        // Parameters for which `displayText` gives no text are not compared.
        if (!expected)
            continue;
        QVERIFY2(shown(n) == *expected, qPrintable(QStringLiteral("parameter %1: %2 != %3").arg(n).arg(shown(n), *expected)));
    }
}

void TestE2eParams::extensionEditChangesCopiesOnlyOnTheAnswer()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    OperatorSession::instance().setCurrent(0);
    ExtensionsPage page(&rig.core->extensions());
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridExt"));
    QVERIFY(grid);

    // The physical index 5 is used both as the model record and as the grid row at the end.
    const int physical = 5;
    const ExtensionModel *model = rig.core->extensions().model();
    const QString before = model->record(physical)[Ext::Code];
    QCOMPARE(insideExt(physical, QStringLiteral("CsCode")), before);
    // The number "8999" must not already exist at the exchange, so that finding it later can only
    // come from this edit.
    QVERIFY(rig.sim.exchange().extensions().findByNumber(QStringLiteral("8999")) < 0);

    ScriptedPrompter prompter;
    // Queues "8999" as the answer to the prompt `editCell` shows. The final check proves the
    // answer was taken.
    prompter.type(QStringLiteral("8999"));
    rig.core->extensions().editCell(physical, QStringLiteral("Code"));

    // Sent, but nothing changed yet: the copies wait for the exchange.
    QCOMPARE(model->record(physical)[Ext::Code], before);
    // These checks run before the event loop turns, so no answer from the exchange can have
    // arrived yet.
    QCOMPARE(insideExt(physical, QStringLiteral("CsCode")), before);
    // The expected frame is "CC2200", the physical index as four hex digits, the new code, then
    // "FFFF": for index 5 this is "CC220000058999FFFF".
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC2200") + Num::hex4(physical) + "8999FFFF"),
                             5000);

    // The exchange echoes the value it now holds; then table, model and grid follow.
    QTRY_COMPARE_WITH_TIMEOUT(model->record(physical)[Ext::Code], QStringLiteral("8999"), 5000);
    QCOMPARE(insideExt(physical, QStringLiteral("CsCode")), QStringLiteral("8999"));
    QCOMPARE(rig.sim.exchange().extensions().flexibleNumber(physical), QStringLiteral("8999"));
    const int codeColumn = ExtGrid::columnOfKey(QStringLiteral("Code"));
    // The grid row equals the physical index, and the code column comes from the grid's key
    // lookup.
    QCOMPARE(grid->model()->data(grid->model()->index(physical, codeColumn)).toString(), QStringLiteral("8999"));
    QVERIFY(prompter.unusedAnswers() == 0);
}

void TestE2eParams::readAllExtensions()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    OperatorSession::instance().setCurrent(0);
    vivasim::SimExchange &sim = rig.sim.exchange();
    const int count = sim.extensions().count();
    // The simulator holds 120 extensions, and the loops below use that count.
    QCOMPARE(count, 120);

    const ExtensionModel *model = rig.core->extensions().model();
    auto mismatches = [&] { return extensionMismatches(sim, *model, count); };
    // The exchange's extensions differ from the new database's (deposits, wake-ups, ...).
    const int before = int(mismatches().size());
    // More than 100 of the 120 extensions must differ before the read, so that an empty mismatch
    // list afterwards shows the read took effect.
    QVERIFY2(before > 100, qPrintable(QString::number(before)));

    // "参数提取" on the extension page.
    ExtensionsPage page(&rig.core->extensions());
    auto *read = page.findChild<QPushButton *>(QStringLiteral("ButtonExtRead"));
    QVERIFY(read);
    read->click();
    // "CC20FFFFFFFFFF" is the request for every extension.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC20FFFFFFFFFF")), 5000);
    // Reading all 120 extensions takes several exchanges of frames, hence the long timeout.
    QTRY_VERIFY_WITH_TIMEOUT(mismatches().isEmpty(), 30000);

    // And the model holds what the table holds.
    for (int p = 0; p < count; ++p)
        QCOMPARE(model->record(p)[Ext::Code], insideExt(p, QStringLiteral("CsCode")));
}

// A full application main, because the pages under test are widgets.
QTEST_MAIN(TestE2eParams)
#include "tst_e2e_params.moc"
