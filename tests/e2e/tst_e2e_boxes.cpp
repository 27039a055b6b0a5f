// The windowed program against viva-sim over TCP: an answer of the exchange that raises an
// information box does not hold up the link. The call records that follow it on the line
// are stored and acknowledged while the box still stands, and a second answer while the
// first box is open does not open a second box.

#include "E2eRig.h"
#include "app/AppCore.h"
#include "params/system/SysParaCodec.h"
#include "SimOutput.h"
#include "ui/TfrmUmain.h"
#include "ui/WidgetPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The message boxes on screen.
QList<QMessageBox *> shownBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

// Closes every message box once the test has waited long enough: code whose box waits for a
// click inside the handling of a line then fails the test instead of hanging it.
class BoxCloser
{
public:
    explicit BoxCloser(int afterMs)
    {
        m_clock.start();
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this, afterMs] {
            if (m_clock.elapsed() < afterMs)
                return;
            for (QMessageBox *box : shownBoxes()) {
                m_closed = true;
                box->done(QMessageBox::Ok);
                box->close();
            }
        });
        m_timer.start();
    }
    bool closedAny() const { return m_closed; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_closed = false;
};

// The acknowledgements among the lines the exchange received ("CC65" + serial).
int acknowledgements(const SimInProcess &sim)
{
    int n = 0;
    for (const QString &line : sim.received()) {
        if (line.startsWith(QLatin1String("CC65")))
            ++n;
    }
    return n;
}

// The windowed program's prompter, in place for the test's scope.
class InstalledPrompter
{
public:
    explicit InstalledPrompter(Prompter *p) : m_previous(Prompter::install(p)) {}
    ~InstalledPrompter() { Prompter::install(m_previous); }

private:
    Prompter *m_previous;
};

} // namespace

class TestE2eBoxes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answersDoNotHoldTheLink_data();
    void answersDoNotHoldTheLink();
};

void TestE2eBoxes::answersDoNotHoldTheLink_data()
{
    QTest::addColumn<QStringList>("answers");

    // Every answer whose handling shows a box: the maintenance answers "38" and "39".
    for (const char *line : {"CC3800", "CC3801", "CC3802", "CC3803", "CC3804", "CC3901"})
        QTest::newRow(line) << QStringList{QLatin1String(line)};
    // A second answer while the first box stands: still one box, with the latest text.
    QTest::newRow("reset then initialised") << QStringList{QStringLiteral("CC3801"), QStringLiteral("CC3800")};
}

void TestE2eBoxes::answersDoNotHoldTheLink()
{
    QFETCH(QStringList, answers);

    SimInProcess sim({}, 57);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    const auto program = startProgram(folder, true);
    QVERIFY(program);
    WidgetPrompter prompter;
    const InstalledPrompter installed(&prompter);
    TfrmUmain window(*program);
    window.show();

    // The program has released the exchange's call-record output.
    QTRY_VERIFY_WITH_TIMEOUT(program->link().isLinkUp(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!sim.exchange().isHeld(), 15000);
    QVERIFY(sim.exchange().output());
    const int acknowledgedBefore = acknowledgements(sim);

    BoxCloser closer(8000);
    const QStringList records = sim.distinctRecords(10);
    QSignalSpy done(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    QElapsedTimer clock;
    clock.start();
    for (const QString &answer : answers)
        sim.exchange().output()->sendLine(answer);
    sim.exchange().addRecords(records);

    QVERIFY(done.wait(30000));
    const qint64 tookMs = clock.elapsed();
    QCOMPARE(acknowledgements(sim) - acknowledgedBefore, records.size());
    // Acknowledged while the box still stood, nobody having clicked it.
    QVERIFY2(!closer.closedAny(), "the records waited for the information box to be closed");
    QVERIFY2(tookMs < 2000, qPrintable(QStringLiteral("ten records acknowledged after %1 ms").arg(tookMs)));

    // One box, with the text of the latest answer.
    const QString last = answers.last();
    const QString expected = SysParaCodec::maintenanceAnswer(last.mid(2, 2).toInt(nullptr, 16), last.mid(4, 2).toInt());
    QVERIFY(!expected.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, 5000);
    QCOMPARE(shownBoxes().constFirst()->text(), expected);
    QCOMPARE(shownBoxes().constFirst(), prompter.informBox());
    QVERIFY(!shownBoxes().constFirst()->isModal());

    // OK closes it; the next answer opens a box again.
    shownBoxes().constFirst()->buttons().constFirst()->click();
    QTRY_VERIFY_WITH_TIMEOUT(shownBoxes().isEmpty(), 5000);
    sim.exchange().output()->sendLine(answers.first());
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, 5000);

    window.hide();
}

QTEST_MAIN(TestE2eBoxes)
#include "tst_e2e_boxes.moc"
