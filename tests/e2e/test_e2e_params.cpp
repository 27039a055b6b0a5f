// Parameter families against viva-sim: the system block after the handshake, an edit on
// the extension grid that changes the copies only when the exchange answers, and a read
// of all extensions that leaves InsideExt equal to the exchange's state.

#include "E2eRig.h"
#include "ScriptedPrompter.h"

#include "app/AppCore.h"
#include "core/Database.h"
#include "core/Operators.h"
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

QString insideExt(int physical, const QString &column)
{
    QSqlQuery q(Db::switchDb());
    // The column name is spliced into the SQL text because placeholders bind only values; the
    // physical index is bound as CsIndex.
    q.prepare(QStringLiteral("SELECT \"%1\" FROM InsideExt WHERE CsIndex = ?").arg(column));
    q.addBindValue(physical);
    if (!q.exec() || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

// What InsideExt must hold after the exchange reported its value of a field, as a list of
// "column=text" (the program's own decoding of the exchange's value).
QStringList expectedColumns(vivasim::SimExchange &sim, int physical, int field, const ExtRecord &record)
{
    const QString value = sim.extensions().value(physical, field);
    QStringList out;
    if (field == 14) { // the whole call-limit text
        out.append(QStringLiteral("CsCallLimit=") + value);
        return out;
    }
    // The decoder gets the physical index as four hex digits followed by the exchange's value;
    // physical 5 gives "0005" followed by the value.
    const auto decoded = ExtCodec::decode(field, Num::hex4(physical) + value, record, false);
    // An undecodable field leaves the list empty, and readAllExtensions counts an empty
    // expectation as a mismatch, so it cannot pass unnoticed.
    if (!decoded)
        return out;
    for (const ExtCodec::Change &c : decoded->changes) {
        const bool deposit = c.column == Ext::Fore || c.column == Ext::IniFore;
        // Only Fore reported by field 45 survives this filter; IniFore is skipped for every field.
        if (deposit && !(field == 45 && c.column == Ext::Fore))
            continue; // the cumulative deposit is the PC's own figure
        out.append(Ext::columnName(c.column) + QLatin1Char('=') + c.table);
    }
    return out;
}

// Reads back the same columns in the same order as the expected list, so the two lists compare
// element by element; each column name is the text before the first '='.
QStringList storedColumns(int physical, const QStringList &expected)
{
    QStringList out;
    for (const QString &e : expected) {
        const QString column = e.section(QLatin1Char('='), 0, 0);
        out.append(column + QLatin1Char('=') + insideExt(physical, column));
    }
    return out;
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
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridSys"));
    QVERIFY(grid);
    // Maps a parameter to its table row and then to its one-based grid row, hence the minus one;
    // the value sits in column 2.
    auto shown = [&](int parameter) {
        const int gridRow = SysParaLayout::gridRowOfTableRow(SysParaLayout::tableRowOfParameter(parameter));
        return grid->model()->data(grid->model()->index(gridRow - 1, 2)).toString();
    };

    const vivasim::SystemFamily &exchange = rig.sim.exchange().system();
    const QString version = exchange.field(0);
    // The first two characters become the major number without leading zeros and the next four
    // follow a dot: "010203" would give "V1.0203".
    const QString expectedVersion =
        QStringLiteral("V") + QString::number(version.left(2).toInt()) + QLatin1Char('.') + version.mid(2, 4);
    // Waited for up to 5 s because the grid fills only once the system block has arrived after the
    // handshake.
    QTRY_COMPARE_WITH_TIMEOUT(shown(0), expectedVersion, 5000);
    // Parameters 3 and 5 are hex on the exchange and decimal in the grid; parameter 3 must also
    // reach the model as its extension count.
    QCOMPARE(shown(3), QString::number(exchange.field(3).toInt(nullptr, 16)));
    QCOMPARE(shown(5), QString::number(exchange.field(5).toInt(nullptr, 16)));
    QCOMPARE(rig.core->system().model()->extensionCount(), exchange.field(3).toInt(nullptr, 16));

    // Every parameter the grid shows went through the same decoding as the exchange's field.
    for (int n = 3; n <= 47; ++n) {
        if (n == 11 || n == 12)
            continue;
        const auto expected = SysParaCodec::displayText(n, exchange.field(n), rig.core->extensions().model());
        // Parameters the codec gives no display text for are not checked.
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

    const int physical = 5;
    const ExtensionModel *model = rig.core->extensions().model();
    // The code before the edit must already match InsideExt, and 8999 must be unused on the
    // exchange, so a later 8999 can only come from this edit.
    const QString before = model->record(physical)[Ext::Code];
    QCOMPARE(insideExt(physical, QStringLiteral("CsCode")), before);
    QVERIFY(rig.sim.exchange().extensions().findByNumber(QStringLiteral("8999")) < 0);

    ScriptedPrompter prompter;
    prompter.type(QStringLiteral("8999"));
    rig.core->extensions().editCell(physical, QStringLiteral("Code"));

    // Sent, but nothing changed yet: the copies wait for the exchange.
    QCOMPARE(model->record(physical)[Ext::Code], before);
    QCOMPARE(insideExt(physical, QStringLiteral("CsCode")), before);
    // The request carries the physical index as four hex digits, then the new code and FFFF: for
    // physical 5 it is CC220000058999FFFF.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC2200") + Num::hex4(physical) + "8999FFFF"),
                             5000);

    // The exchange echoes the value it now holds; then table, model and grid follow.
    QTRY_COMPARE_WITH_TIMEOUT(model->record(physical)[Ext::Code], QStringLiteral("8999"), 5000);
    QCOMPARE(insideExt(physical, QStringLiteral("CsCode")), QStringLiteral("8999"));
    QCOMPARE(rig.sim.exchange().extensions().flexibleNumber(physical), QStringLiteral("8999"));
    // Here the grid row is the physical index itself, with no one-based offset as on the system
    // grid.
    const int codeColumn = ExtGrid::columnOfKey(QStringLiteral("Code"));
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
    QCOMPARE(count, 120);

    const ExtensionModel *model = rig.core->extensions().model();
    // Recomputed on every call because expectations depend on the model's current record; an empty
    // expectation or any stored difference is a mismatch.
    auto mismatches = [&] {
        QStringList out;
        for (int p = 0; p < count; ++p) {
            for (int f = 0; f < vivasim::ExtensionFamily::FieldCount; ++f) {
                if (!vivasim::ExtensionFamily::isReported(f))
                    continue;
                const QStringList expected = expectedColumns(sim, p, f, model->record(p));
                const QStringList stored = storedColumns(p, expected);
                if (expected.isEmpty() || stored != expected)
                    out.append(QStringLiteral("%1/%2: %3 != %4").arg(p).arg(f).arg(stored.join(','), expected.join(',')));
            }
        }
        return out;
    };
    // The exchange's extensions differ from the new database's (deposits, wake-ups, ...).
    const int before = int(mismatches().size());
    // More than 100 differences up front make sure a later empty list comes from the read and not
    // from tables that already agreed.
    QVERIFY2(before > 100, qPrintable(QString::number(before)));

    // "参数提取" on the extension page.
    ExtensionsPage page(&rig.core->extensions());
    auto *read = page.findChild<QPushButton *>(QStringLiteral("ButtonExtRead"));
    QVERIFY(read);
    read->click();
    // The request line is awaited first, so a read never sent fails here rather than after the 30
    // s wait below.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC20FFFFFFFFFF")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(mismatches().isEmpty(), 30000);

    // And the model holds what the table holds.
    for (int p = 0; p < count; ++p)
        QCOMPARE(model->record(p)[Ext::Code], insideExt(p, QStringLiteral("CsCode")));
}

QTEST_MAIN(TestE2eParams)
#include "test_e2e_params.moc"
