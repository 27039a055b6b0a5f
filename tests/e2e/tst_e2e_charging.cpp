// The charging set-up against viva-sim over loopback TCP: reading and writing the tariff
// table with its synchronisation states, a delete that goes round through the exchange,
// and reading the discount periods and deposit grades until the tables equal the
// exchange's state.

#include "E2eRig.h"
#include "ScriptedPrompter.h"

#include "ChargeFamilies.h"
#include "TariffFamily.h"
#include "app/AppCore.h"
#include "billing/discounts/ChargeTablePage.h"
#include "billing/tariffs/TariffCodec.h"
#include "billing/tariffs/TariffPage.h"
#include "billing/tariffs/TariffTable.h"
#include "core/Database.h"
#include "operators/Operators.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {

int stateOf(const QString &prefix)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT State FROM PabxFee WHERE HeadStr = ?"));
    q.addBindValue(prefix);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// The table's record of a prefix as the exchange would carry it.
QString storedRecord(const QString &prefix)
{
    const auto rows = TariffTable::load();
    for (const TariffRow &r : rows.value_or(QList<TariffRow>())) {
        if (r.headStr == prefix)
            return TariffCodec::encode(r.record());
    }
    return {};
}

// The operation log: "lb zt index bezh" per row, oldest first.
QStringList logRows()
{
    QStringList rows;
    QSqlQuery q(Db::switchDb());
    q.exec(QStringLiteral("SELECT lb, zt, \"index\", bezh FROM Log ORDER BY Id"));
    while (q.next())
        rows << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt())
                    .arg(q.value(3).toString());
    return rows;
}

QString timeText(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Where a table disagrees with the exchange, one text per value ("PabxTimes 3 TimeBegin").
QStringList periodMismatches(vivasim::PeriodFamily &sim)
{
    static const char *columns[] = {"DayTime", "TimeBegin", "TimeEnd", "InnerPercent1", "NationPercent1",
                                    "LanPercent1", "CityPercent1", "MobilPercent1", "InnerPercent2",
                                    "NationPercent2", "LanPercent2", "CityPercent2", "MobilPercent2"};
    QStringList out;
    QSqlQuery q(Db::switchDb());
    for (int p = 0; p < vivasim::PeriodFamily::Count; ++p) {
        for (int sub = 1; sub <= 13; ++sub) {
            q.prepare(QStringLiteral("SELECT %1 FROM PabxTimes WHERE CsIndex = ?").arg(QLatin1String(columns[sub - 1])));
            q.addBindValue(p);
            const QString stored = q.exec() && q.next() ? q.value(0).toString() : QString();
            const int v = sim.value(p, sub);
            const QString expected = (sub == 2 || sub == 3) ? timeText(v) : QString::number(v);
            if (stored != expected)
                out.append(QStringLiteral("PabxTimes %1 %2: %3 != %4").arg(p).arg(QLatin1String(columns[sub - 1]), stored, expected));
        }
    }
    return out;
}

QStringList gradeMismatches(vivasim::GradeFamily &sim)
{
    static const char *columns[] = {"Deposit0", "InsideCut", "Deposit1", "UpRate1", "DownRate1", "Deposit2",
                                    "UpRate2",  "DownRate2", "Deposit3", "UpRate3", "DownRate3"};
    QStringList out;
    QSqlQuery q(Db::switchDb());
    for (int g = 0; g < vivasim::GradeFamily::Count; ++g) {
        for (int sub = 1; sub <= 11; ++sub) {
            q.prepare(QStringLiteral("SELECT %1 FROM Cre WHERE CsIndex = ?").arg(QLatin1String(columns[sub - 1])));
            q.addBindValue(g);
            const QString stored = q.exec() && q.next() ? q.value(0).toString() : QString();
            if (stored != QString::number(sim.value(g, sub)))
                out.append(QStringLiteral("Cre %1 %2").arg(g).arg(QLatin1String(columns[sub - 1])));
        }
    }
    return out;
}

struct Rig
{
    SimInProcess sim;
    ProgramFolder folder;
    std::unique_ptr<AppCore> core;

    bool start(bool fast = false)
    {
        if (!sim.start())
            return false;
        folder.useTcp(sim.port());
        core = startProgram(folder, fast);
        return core != nullptr;
    }
    vivasim::TariffFamily &tariffs() { return *dynamic_cast<vivasim::TariffFamily *>(sim.exchange().family("tariffs")); }
    vivasim::PeriodFamily &periods() { return *dynamic_cast<vivasim::PeriodFamily *>(sim.exchange().family("periods")); }
    vivasim::GradeFamily &grades() { return *dynamic_cast<vivasim::GradeFamily *>(sim.exchange().family("grades")); }
};

} // namespace

class TestE2eCharging : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tariffReadWriteAndDelete();
    void periodsAndGradesRead();
    void periodEditAfterTheLinkCameBack();
    void writesTheExchangeConfirmsAreLogged();
};

void TestE2eCharging::tariffReadWriteAndDelete()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    OperatorSession::instance().setCurrent(0);
    ScriptedPrompter prompter;

    // A prefix only the PC has, in step as far as it knows.
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO PabxFee (HeadStr, HeadName, headType, FirstTimes, FirstRation, TimeLen, "
                                  "TimeRation, State) VALUES ('0755', '深圳', '1', 30, 0.6, 30, 0.6, 0)")));
    TariffPage page(&rig.core->tariffs());
    page.reopen();

    // "费率提取": every prefix of the exchange comes back in step; the PC's own stays grey.
    page.findChild<QPushButton *>(QStringLiteral("BtnFeeRead"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC7000FF")), 5000);
    const QStringList held = rig.tariffs().records();
    QCOMPARE(held.size(), 7);
    for (const QString &record : held) {
        const QString prefix = vivasim::TariffFamily::prefixOf(record);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(prefix), 0, 5000);
        QCOMPARE(storedRecord(prefix), record);
    }
    QCOMPARE(stateOf(QStringLiteral("0755")), 3);
    QCOMPARE(rig.core->tariffs().model()->rowCount(), 8);

    // "费率下传" writes the grey row; the exchange's answer puts it in step.
    page.findChild<QPushButton *>(QStringLiteral("BtnFeeWrite"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(QStringLiteral("0755")), 0, 5000);
    QCOMPARE(rig.tariffs().recordOf(QStringLiteral("0755")), storedRecord(QStringLiteral("0755")));

    // A delete goes round: marked on the PC, removed by the exchange, then here.
    const TariffModel *model = rig.core->tariffs().model();
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->row(r).headStr == QLatin1String("17951"))
            row = r;
    }
    QVERIFY(row >= 0);
    prompter.answer(true);
    rig.core->tariffs().remove(row);
    QCOMPARE(stateOf(QStringLiteral("17951")), 2);
    QVERIFY(!rig.tariffs().recordOf(QStringLiteral("17951")).isEmpty()); // nothing sent yet
    rig.core->tariffs().writeAll();
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(QStringLiteral("17951")), -1, 5000);
    QVERIFY(rig.tariffs().recordOf(QStringLiteral("17951")).isEmpty());
    QCOMPARE(rig.core->tariffs().model()->rowCount(), 7);
}

void TestE2eCharging::periodsAndGradesRead()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    OperatorSession::instance().setCurrent(0);
    // The exchange's factory set-up differs from the new database's.
    QVERIFY(periodMismatches(rig.periods()).size() > 10);
    QVERIFY(gradeMismatches(rig.grades()).size() > 10);

    ChargeTablePage periods(&rig.core->periods(), ChargeTablePage::periodNames());
    ChargeTablePage grades(&rig.core->grades(), ChargeTablePage::gradeNames());
    periods.findChild<QPushButton *>(QStringLiteral("BtnPabxTimeRead"))->click();
    grades.findChild<QPushButton *>(QStringLiteral("BtnCreRead"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(periodMismatches(rig.periods()).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(gradeMismatches(rig.grades()).isEmpty(), 10000);
    // And the grids show what the tables hold.
    const ChargeTableModel *p = rig.core->periods().model();
    QCOMPARE(p->data(p->index(0, 3)).toString(), timeText(rig.periods().value(0, 2)));
    QCOMPARE(p->data(p->index(0, 5)).toString(), QString::number(rig.periods().value(0, 4)) + QLatin1Char('%'));
    const ChargeTableModel *g = rig.core->grades().model();
    QCOMPARE(g->data(g->index(3, 1)).toString(), QString::number(rig.grades().value(3, 1)) + QStringLiteral(".00"));
}

void TestE2eCharging::periodEditAfterTheLinkCameBack()
{
    Rig rig;
    QVERIFY(rig.start(true));
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    OperatorSession::instance().setCurrent(0);
    ScriptedPrompter prompter;

    // The exchange goes away: once the link is lost nothing is sent and nothing is asked.
    rig.sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.core->link().state(), LinkState::Lost, 15000);
    const qsizetype before = rig.sim.received().size();
    rig.core->periods().editCell(3, 3, false);
    rig.core->grades().readAll();
    for (const ScriptedPrompter::Shown &shown : prompter.shown())
        QVERIFY2(!shown.isInput, qPrintable(shown.text)); // (the link's own error boxes may show)

    // Back again, the edit goes through and comes back as the exchange's answer.
    QVERIFY(rig.sim.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 10000);
    for (qsizetype i = before; i < rig.sim.received().size(); ++i)
        QVERIFY(!rig.sim.received().at(i).startsWith(QLatin1String("CC78")) && rig.sim.received().at(i) != QLatin1String("CC80FF"));
    prompter.type(QStringLiteral("0915"));
    rig.core->periods().editCell(3, 3, false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.periods().value(3, 2), 9 * 60 + 15, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.core->periods().model()->held(3, 3), QStringLiteral("09:15"), 5000);
}

void TestE2eCharging::writesTheExchangeConfirmsAreLogged()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    OperatorSession::instance().setCurrent(0);
    ScriptedPrompter prompter;
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO PabxFee (HeadStr, HeadName, headType, FirstTimes, FirstRation, TimeLen, "
                                  "TimeRation, State) VALUES ('0755', '深圳', '1', 30, 0.6, 30, 0.4, 1)")));
    rig.core->tariffs().load();
    const int before = int(logRows().size());

    // Each write, once the exchange answers with what was written: one row, its right as kind.
    rig.core->tariffs().writeAll();
    QTRY_COMPARE_WITH_TIMEOUT(logRows().size(), before + 1, 5000);
    QCOMPARE(logRows().last(),
             QStringLiteral("76 1 1000 费率下传=>字头0755：国内长途1，首次30秒0.60，计次30秒0.40，手续费0.00，附加费0.00，附加0%"));
    prompter.type(QStringLiteral("80"));
    rig.core->periods().editCell(2, 11, false);
    QTRY_COMPARE_WITH_TIMEOUT(logRows().size(), before + 2, 5000);
    QCOMPARE(logRows().last(), QStringLiteral("68 1 2 设置折价时段2(3)的国内折价2=>80%"));
    prompter.type(QStringLiteral("50"));
    rig.core->grades().editCell(4, 1, false);
    QTRY_COMPARE_WITH_TIMEOUT(logRows().size(), before + 3, 5000);
    QCOMPARE(logRows().last(), QStringLiteral("66 1 4 设置押金策略4的最低押金=>50.00"));

    // Reading the tables back brings the same values again, and no further row.
    rig.core->tariffs().readAll();
    rig.core->periods().readAll();
    rig.core->grades().readAll();
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(QStringLiteral("0755")), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.core->grades().model()->held(31, 1), QString::number(rig.grades().value(31, 1)), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(periodMismatches(rig.periods()).isEmpty(), 10000);
    QCOMPARE(logRows().size(), before + 3);
}

QTEST_MAIN(TestE2eCharging)
#include "tst_e2e_charging.moc"
