// Receiving: characters to lines, lines to handlers, the messages the link answers itself,
// and call records committed before they are acknowledged.

#include "LinkRig.h"
#include "link/Frame.h"
#include "link/LineAssembler.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

namespace {

// Records every handler call as "code/sub:text".
struct CallLog
{
    // Filled in the order the link calls the handlers, so a test can compare both which calls were
    // made and their order.
    QStringList calls;

    // The closure captures this, so the CallLog has to outlive every call the link makes through
    // the handler it was given.
    MessageHandler handler(int code)
    {
        return [this, code](int sub, const QString &text) {
            // toUpper runs before sub and text are filled in, so only the hexadecimal code is
            // upper-cased and the text keeps its case. The sub-code is written in decimal. For
            // example, code 0x16 with sub 255 and text "0102" gives "16/255:0102", and code 0x0a
            // would give "0A/…".
            calls.append(QStringLiteral("%1/%2:%3").arg(code, 2, 16, QLatin1Char('0')).toUpper().arg(sub).arg(text));
        };
    }
};

// Records what the dispatcher hands to the batch session.
struct EchoLog : public BatchEchoReceiver
{
    // Appends each forwarded echo in arrival order, so a test can compare the exact texts the
    // dispatcher handed over.
    void batchEcho(const QString &echo) override { echoes.append(echo); }
    // Counts the handshake answers passed on to the batch session; the handshake tests expect 1 or
    // 0 here.
    void handshakeAnswered() override { ++handshakes; }
    QStringList echoes;
    int handshakes = 0;
};

// A call-record store that can be told to fail or to hold its report (as the writer thread
// does until it has committed), and that notes what the exchange had been sent at the moment
// each group of records reached it.
class RecordingStore : public CallRecordStore
{
public:
    // The store keeps the port pointer and never deletes it, so the port must stay alive for every
    // storeRecords call.
    explicit RecordingStore(FakeTransport *port) : m_port(port) {}

    // All bookkeeping happens before the throw, hold or report. This way even a group whose store
    // throws shows up in groups, writtenAtStore, last and all.
    void storeRecords(const QList<CallRecordMessage> &records, Report report) override
    {
        QStringList serials;
        for (const CallRecordMessage &r : records)
            serials.append(r.serialText);
        groups.append(serials);
        // A snapshot of everything written to the exchange up to the moment this group arrived.
        // The tests use it to prove that no acknowledgement of these records had left yet.
        writtenAtStore.append(QString::fromLatin1(m_port->written()));
        last = records;
        all += records;
        // throwNext works only once: it is reset before throwing, so the next call with the same
        // group succeeds.
        if (throwNext) {
            throwNext = false;
            throw std::runtime_error("disk gone");
        }
        // With hold set, the report waits in held until release(), like the writer thread would.
        // Otherwise it is given at once, inside this call, with the value of commit.
        if (hold)
            held = std::move(report);
        else
            report(commit);
    }

    // Gives the held report.
    void release(bool committed)
    {
        // QVERIFY returns from this void function on failure, so a release without a held report
        // fails the test instead of calling an empty report.
        QVERIFY(held);
        Report r = std::move(held);
        // held is cleared before r runs. If the report leads to a new storeRecords call that holds
        // again, that fresh report is then not wiped afterwards.
        held = nullptr;
        r(committed);
    }

    // The value reported when not holding. A throwing store sets it to true, so the failure must
    // come from the throw alone.
    bool commit = true;
    bool throwNext = false;
    bool hold = false;
    Report held;
    // One entry per storeRecords call, each entry holding the serial characters of that group's
    // records in order.
    QList<QStringList> groups;
    QStringList writtenAtStore;
    // Only the records of the latest call, while all keeps every record across calls, including
    // repeated ones.
    QList<CallRecordMessage> last;
    QList<CallRecordMessage> all;

private:
    FakeTransport *m_port;
};

// The 88 repeated fill characters make records built with different fills easy to tell apart in a
// store or in sent text.
QString record88(QChar fill)
{
    return QString(88, fill);
}

} // namespace

// QtTest runs the private slots in declaration order. Each name_data slot supplies the rows its
// partner slot runs once per row.
class TestLinkReceive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void assembly_data();
    void assembly();
    void pendingLineIsBounded();
    void tcpPiecesGiveTheSameLines();
    void lineCutByALostConnectionIsDropped_data();
    void lineCutByALostConnectionIsDropped();
    void monitorFeeds();

    void handshakeAnswer_data();
    void handshakeAnswer();
    void noiseBeforeTheMark();
    void onlyHandshakeBeforeConnected_data();
    void onlyHandshakeBeforeConnected();
    void everyMarkedLineStopsTheWatchdog_data();
    void everyMarkedLineStopsTheWatchdog();
    void routing_data();
    void routing();
    void batchEchoes_data();
    void batchEchoes();
    void handlerExceptionsStayInside();
    void handlerMayReplaceItself();

    void callRecordBeforeHandshakeIsDropped();
    void callRecordCommittedThenAcknowledged();
    void queuedRecordsGoTogether_data();
    void queuedRecordsGoTogether();
    void failedStoreSendsNoAcknowledgement_data();
    void failedStoreSendsNoAcknowledgement();
    void withoutStoreAcknowledgeAtOnce();
    void linesWaitForTheStoreReport_data();
    void linesWaitForTheStoreReport();
    void reportAfterTheConnectionWentIsNotAcknowledged_data();
    void reportAfterTheConnectionWentIsNotAcknowledged();
    void reportAfterTheLinkIsGoneIsIgnored();
    void linesWaitingForTheStoreStopTheWatchdog_data();
    void linesWaitingForTheStoreStopTheWatchdog();

    void randomLinesNeverBreakTheDispatcher();
};

// ---- line assembly ----

void TestLinkReceive::assembly_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("pending");

    using P = QList<QByteArray>;
    // Each row gives the pieces as separate reads, the lines they must yield, and the unfinished
    // text left pending.
    QTest::newRow("one line") << P{"CC0901\r"} << QStringList{"CC0901"} << "";
    QTest::newRow("CR LF is one line") << P{"CC0901\r\n"} << QStringList{"CC0901"} << "";
    QTest::newRow("LF alone ends a line") << P{"CC0901\nCC0601\n"} << QStringList{"CC0901", "CC0601"} << "";
    QTest::newRow("split across pieces") << P{"CC09", "01", "\r"} << QStringList{"CC0901"} << "";
    // A LF arriving in the next read right after a CR does not produce an extra empty line.
    QTest::newRow("CR and LF in separate pieces") << P{"CC0901\r", "\nCC12"} << QStringList{"CC0901"} << "CC12";
    // A line of blanks alone is not reported. Its blanks stay pending and end up in front of the
    // next line, untrimmed.
    QTest::newRow("blank pending keeps its blanks")
        << P{"  \r", "CC12\r"} << QStringList{"  CC12"} << "";
    QTest::newRow("line kept untrimmed") << P{" CC0901 \r"} << QStringList{" CC0901 "} << "";
    // Empty lines are never reported, whatever mix of CR and LF produced them.
    QTest::newRow("only line ends") << P{"\r\n\r\r\n"} << QStringList{} << "";
    QTest::newRow("no line end yet") << P{"CC0901"} << QStringList{} << "CC0901";
    // NUL and TAB are treated like blanks: the line they form is not reported, and they carry over
    // as the start of "x".
    QTest::newRow("control characters count as blank")
        << P{QByteArray("\0\t\r", 3), "x\r"} << QStringList{QString::fromLatin1("\0\tx", 3)} << "";
    QTest::newRow("many lines in one piece")
        << P{"CC1201\rCC1202\r\nCC1203\n"} << QStringList{"CC1201", "CC1202", "CC1203"} << "";
    // Each byte above 0x7F maps to the Latin-1 character of the same value, so no byte is lost or
    // merged.
    QTest::newRow("high bytes become Latin-1")
        << P{"CC12\xB0\r"} << QStringList{QString::fromLatin1("CC12\xB0")} << "";
}

void TestLinkReceive::assembly()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, lines);
    QFETCH(QString, pending);

    LineAssembler a;
    QStringList reported;
    int counted = 0;
    for (const QByteArray &p : pieces)
        counted += a.feed(p, [&](const QString &line) { reported.append(line); });
    QStringList queued;
    while (a.hasLine())
        queued.append(a.takeLine());
    QCOMPARE(queued, lines);
    QCOMPARE(reported, lines);
    QCOMPARE(counted, int(lines.size()));
    QCOMPARE(a.pendingLine(), pending);
    // Taking from an empty queue gives an empty QString rather than failing.
    QCOMPARE(a.takeLine(), QString()); // an empty queue gives nothing
}

// 100000 bytes without a line end must not grow the pending text past maxPendingLength().
void TestLinkReceive::pendingLineIsBounded()
{
    LineAssembler a;
    const QByteArray noise(100000, 'x');
    a.feed(noise);
    QCOMPARE(a.pendingLine().size(), LineAssembler::maxPendingLength());
    a.feed("CC0901\r");
    QVERIFY(a.hasLine());
    // When the line finally ends, the newest characters are kept and the oldest are dropped. The
    // capped line therefore ends with the last noise 'x' followed by CC0901.
    QVERIFY(a.peekLine().endsWith(QLatin1String("xCC0901")));
    QCOMPARE(a.peekLine().size(), LineAssembler::maxPendingLength());
}

void TestLinkReceive::tcpPiecesGiveTheSameLines()
{
    // The same text cut at every position into two pieces, and one character at a time,
    // reaches the handler as the same messages.
    const QByteArray text = "CC1201AB\r\nCC1202CD\rxxCC1203EF\n\r";
    const QStringList expected{"12/1:AB", "12/2:CD", "12/3:EF"};
    // The cut runs from 0 through size inclusive, so an empty first read and an empty last read
    // are tested too.
    for (int cut = 0; cut <= text.size(); ++cut) {
        // A fresh rig for every cut keeps pending text from one split out of the next.
        LinkRig rig(Transport::Kind::Tcp);
        CallLog log;
        rig.link.setHandler(0x12, log.handler(0x12));
        rig.connectUp();
        rig.receive(text.left(cut));
        rig.receive(text.mid(cut));
        QVERIFY2(log.calls == expected, qPrintable(QStringLiteral("cut %1: %2").arg(cut).arg(log.calls.join(','))));
    }
    LinkRig rig(Transport::Kind::Tcp);
    CallLog log;
    rig.link.setHandler(0x12, log.handler(0x12));
    rig.connectUp();
    // The hardest split: every byte arrives as its own read.
    for (char c : text)
        rig.receive(QByteArray(1, c));
    QCOMPARE(log.calls, expected);
}

void TestLinkReceive::lineCutByALostConnectionIsDropped_data()
{
    QTest::addColumn<QByteArray>("cut");        // the unfinished last line of the lost connection
    QTest::addColumn<QByteArray>("next");       // what the new connection brings
    QTest::addColumn<QStringList>("calls");     // handler calls
    QTest::addColumn<QStringList>("records");   // "serial:record" as stored
    QTest::addColumn<QStringList>("sent");      // after the reconnection

    // The new connection's first line is its handshake answer, so CC0600 and CC0400 are sent
    // before anything else counts.
    const QString record = record88(u'8');
    // The new connection is handshaken first: its answer is the first line that counts.
    QTest::newRow("call record sent again")
        << QByteArray("CC6507" + QByteArray(40, '9')) << QByteArray("CC0901\rCC6507" + record.toLatin1() + "\r")
        << QStringList{} << QStringList{"07:" + record} << QStringList{"CC0600", "CC0400", "CC6507"};
    // The fragment "CC1201AB" never reaches the handler; only the message of the new connection
    // does.
    QTest::newRow("parameter message") << QByteArray("CC1201AB") << QByteArray("CC0901\rCC1202CD\r")
                                       << QStringList{"12/2:CD"} << QStringList{} << QStringList{"CC0600", "CC0400"};
}

void TestLinkReceive::lineCutByALostConnectionIsDropped()
{
    QFETCH(QByteArray, cut);
    QFETCH(QByteArray, next);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, records);
    QFETCH(QStringList, sent);

    LinkRig rig(Transport::Kind::Tcp);
    RecordingStore store(rig.port);
    rig.link.setCallRecordStore(&store);
    CallLog log;
    rig.link.setHandler(0x12, log.handler(0x12));
    rig.connectUp();
    // A whole line and then an unfinished one, so the test can check that only the unfinished part
    // is discarded.
    rig.receive("CC120100\r" + cut);
    // Before the drop, the fragment waits in the assembler exactly as received.
    QCOMPARE(rig.link.assembler().pendingLine(), QString::fromLatin1(cut));

    // The exchange's connection breaks in the middle of a line; the keep-alive connects
    // again and the exchange starts afresh.
    rig.port->drop();
    // The keep-alive tick opens the port again; the open count of 2 confirms a second opening
    // happened.
    rig.link.handshakeRepeatTick();
    QCOMPARE(rig.port->openCount(), 2);
    // Clearing the writes means the sent list holds only what follows the reconnection.
    rig.port->clearWritten();
    rig.receive(next);

    QStringList stored;
    for (const CallRecordMessage &r : std::as_const(store.all))
        stored.append(r.serialText + QLatin1Char(':') + r.record);
    QCOMPARE(log.calls, QStringList{"12/1:00"} + calls); // whole lines before the cut count
    QCOMPARE(stored, records);
    QCOMPARE(rig.port->sentLines(), sent);
}

void TestLinkReceive::monitorFeeds()
{
    LinkRig rig;
    rig.connectUp();
    QSignalSpy chars(&rig.link, &ExchangeLink::receivedText);
    QSignalSpy logs(&rig.link, &ExchangeLink::receiveLogLine);
    QSignalSpy busy(&rig.link, &ExchangeLink::receiveIndicatorChanged);
    rig.receive("CC0901\r\n");
    QCOMPARE(chars.size(), 1);
    // receivedText carries the raw read, line ends included, as one emission per read.
    QCOMPARE(chars.at(0).at(0).toString(), QStringLiteral("CC0901\r\n"));
    QCOMPARE(logs.size(), 1);
    // receiveLogLine carries the arrival time (milliseconds since midnight) and the line with its
    // line ends removed.
    QCOMPARE(logs.at(0).at(1).toString(), QStringLiteral("CC0901"));
    const QTime arrived = QTime::fromMSecsSinceStartOfDay(logs.at(0).at(0).toInt());
    // A 5 s tolerance makes the arrival-time check independent of machine speed.
    QVERIFY(qAbs(arrived.msecsTo(QTime::currentTime())) < 5000);
    // The log text is "<- ", the time to the millisecond, two blanks, then the line in groups of
    // two characters.
    const QString shown = ReceiveLogText(arrived, logs.at(0).at(1).toString());
    QVERIFY2(QRegularExpression(QStringLiteral("^<- \\d\\d:\\d\\d:\\d\\d:\\d{3}  CC 09 01$")).match(shown).hasMatch(),
             qPrintable(shown));
    // The receive indicator goes on and then off once for each read.
    QCOMPARE(busy.size(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);

    // A read longer than the buffer view hands over its last 240 characters, and a password
    // whose line began before them is still masked.
    chars.clear();
    // The read is 7 + 101 + 268 + 1 = 377 characters long. Its last 240 start inside the
    // password's digits, long after the "CC2117…" mark that makes them masked. Masking must
    // therefore run over the whole read before the tail is cut. The expected tail is 239 '*'
    // followed by '\r'.
    const QByteArray head = "CC0901\r" + QByteArray(100, 'x') + "\r";
    const QByteArray password = "CC2117000012345678" + QByteArray(250, '9');
    rig.receive(head + password + "\r");
    QCOMPARE(chars.size(), 1);
    const QString tail = chars.at(0).at(0).toString();
    QCOMPARE(tail, QString(QString(257, QLatin1Char('*')) + QLatin1Char('\r')).right(ExchangeLink::MonitorTextTail));
}

// ---- dispatch ----

void TestLinkReceive::handshakeAnswer_data()
{
    QTest::addColumn<int>("state");        // before the answer
    QTest::addColumn<int>("counter");      // before the answer
    QTest::addColumn<bool>("earlier");     // the exchange answered earlier in the run
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("cleared");     // batch list emptied, monitor cleared, resume armed

    // The rows leave CC16FFFF out only for an answer after a loss in a run that was answered
    // before. A connected link with counter 1 sends nothing at all.
    const QStringList full{"CC0600", "CC0400", "CC16FFFF"};
    QTest::newRow("first answer after opening") << int(LinkState::Handshaking) << 0 << false << full << true;
    QTest::newRow("reopened later in the run") << int(LinkState::Handshaking) << 0 << true << full << true;
    QTest::newRow("first answer of the run after losses") << int(LinkState::Lost) << 3 << false << full << true;
    QTest::newRow("answer after a loss") << int(LinkState::Lost) << 3 << true << QStringList{"CC0600", "CC0400"}
                                         << true;
    QTest::newRow("answer while connected") << int(LinkState::Connected) << 1 << true << QStringList{} << false;
    QTest::newRow("connected but counter 0") << int(LinkState::Connected) << 0 << true << QStringList{"CC16FFFF"}
                                             << false;
}

void TestLinkReceive::handshakeAnswer()
{
    QFETCH(int, state);
    QFETCH(int, counter);
    QFETCH(bool, earlier);
    QFETCH(QStringList, sent);
    QFETCH(bool, cleared);

    // Port number 2 is what the status text shows as COM2 in the cleared rows.
    LinkRig rig(Transport::Kind::Serial, 2);
    rig.link.openLink();
    // Rows with "earlier" get an answer and one rxTimerEvent91 before the state under test is
    // forced.
    if (earlier) {
        rig.receive("CC0901\r");
        rig.link.rxTimerEvent91();
    }
    // Draining and clearing leaves only what the answer under test sends.
    rig.drain();
    rig.port->clearWritten();
    // State and counter are set directly, so each row starts from exactly the combination it
    // names.
    rig.link.setState(LinkState(state));
    rig.link.supervisor().setHandshakeCounter(counter);
    EchoLog batch;
    rig.link.setBatchEchoReceiver(&batch);
    QSignalSpy clear(&rig.link, &ExchangeLink::monitorClearRequested);

    rig.receive("CC0901\r");

    QCOMPARE(rig.link.state(), LinkState::Connected);
    QVERIFY(rig.link.isLinkUp());
    // A counter of 0 becomes 1 on the answer; any other counter stays as it was.
    QCOMPARE(rig.link.handshakeCounter(), counter == 0 ? 1 : counter);
    QCOMPARE(rig.sent(), sent);
    QCOMPARE(batch.handshakes, cleared ? 1 : 0);
    QCOMPARE(clear.size(), cleared ? 1 : 0);
    // The resume timer is armed in the same rows that empty the batch list and clear the monitor.
    QCOMPARE(rig.link.supervisor().resumeReportsTimer().isActive(), cleared);
    if (cleared)
        QCOMPARE(rig.link.statusText(), QStringLiteral("交换机已连接   串口号COM2"));
}

void TestLinkReceive::noiseBeforeTheMark()
{
    // A TCP link, so the status text names the address instead of a serial port.
    LinkRig rig(Transport::Kind::Tcp, 1, QStringLiteral("10.0.0.9"));
    rig.link.openLink();
    QSignalSpy status(&rig.link, &ExchangeLink::statusTextChanged);
    rig.receive("xxCC0901\r");
    QCOMPARE(rig.link.state(), LinkState::Connected);
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("网络连接  10.0.0.9"));
    // Nothing was cleared after openLink, so the link's own CC0901 comes first, followed by the
    // three lines of a first answer.
    QCOMPARE(rig.port->sentLines(), (QStringList{"CC0901", "CC0600", "CC0400", "CC16FFFF"}));
}

void TestLinkReceive::onlyHandshakeBeforeConnected_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("handled");
    QTest::newRow("not connected") << int(LinkState::NotConnected) << false;
    QTest::newRow("handshaking") << int(LinkState::Handshaking) << false;
    QTest::newRow("lost") << int(LinkState::Lost) << false;
    QTest::newRow("connected") << int(LinkState::Connected) << true;
}

void TestLinkReceive::onlyHandshakeBeforeConnected()
{
    QFETCH(int, state);
    QFETCH(bool, handled);
    LinkRig rig;
    CallLog log;
    for (int code : {0x12, 0x21, 0x56, 0x72, 0x91})
        rig.link.setHandler(code, log.handler(code));
    rig.link.openLink();
    // With the counter at 1, only the forced state decides what is handled.
    rig.link.supervisor().setHandshakeCounter(1);
    rig.link.setState(LinkState(state));
    EchoLog batch;
    rig.link.setBatchEchoReceiver(&batch);
    rig.drain();
    rig.port->clearWritten();

    // Five lines for handled codes (the 21 message carries a single item), one batch echo, and the
    // link's own CC06. In any state other than connected, all of them are ignored.
    rig.receive("CC120105\rCC2103001001\rCC5601AB\rCC720099\rCC9101\rCC20010000000F\rCC06\r");

    QCOMPARE(log.calls.size(), handled ? 5 : 0);
    QCOMPARE(batch.echoes, handled ? QStringList{"20010000000F"} : QStringList{});
    // In no state does any of these lines make the link send something.
    QCOMPARE(rig.sent(), QStringList{});
}

void TestLinkReceive::everyMarkedLineStopsTheWatchdog_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("stops");
    QTest::newRow("known code, connected") << QByteArray("CC1201\r") << int(LinkState::Connected) << true;
    QTest::newRow("known code, handshaking") << QByteArray("CC1201\r") << int(LinkState::Handshaking) << true;
    QTest::newRow("code outside the table") << QByteArray("CC1301\r") << int(LinkState::Connected) << true;
    QTest::newRow("malformed code") << QByteArray("CCZZ\r") << int(LinkState::Lost) << true;
    QTest::newRow("noise then mark") << QByteArray("##CC\r") << int(LinkState::Handshaking) << true;
    QTest::newRow("no mark") << QByteArray("C1201\r") << int(LinkState::Connected) << false;
    QTest::newRow("no line end yet") << QByteArray("CC1201") << int(LinkState::Connected) << false;
}

// Any completed line with the CC mark stops the watchdog, whatever its state, its code, or how
// well-formed it is. Lines without the mark, or not yet ended, leave the watchdog running.
void TestLinkReceive::everyMarkedLineStopsTheWatchdog()
{
    QFETCH(QByteArray, line);
    QFETCH(int, state);
    QFETCH(bool, stops);
    LinkRig rig;
    rig.link.openLink();
    rig.link.setState(LinkState(state));
    QVERIFY(rig.link.supervisor().watchdogTimer().isActive());
    rig.receive(line);
    QCOMPARE(rig.link.supervisor().watchdogTimer().isActive(), !stops);
}

void TestLinkReceive::routing_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("whole payload") << QByteArray("CC120205\r") << QStringList{"12/2:05"};
    QTest::newRow("sub-code FF") << QByteArray("CC16FF0102\r") << QStringList{"16/255:0102"};
    QTest::newRow("sub-code 0A reads 0") << QByteArray("CC320A0001\r") << QStringList{"32/0:0001"};
    QTest::newRow("22 other sub-code whole") << QByteArray("CC2203001005\r") << QStringList{"22/3:001005"};
    // For 56, the handler gets the text from the fifth character on, sub-code included. The
    // sub-code reads 0 here and 255 only for FF.
    QTest::newRow("56 gets the text from position 5")
        << QByteArray("CC5603F12345\r") << QStringList{"56/0:03F12345"};
    QTest::newRow("56 FF") << QByteArray("CC56FFFF\r") << QStringList{"56/255:FFFF"};
    // The handlers of 72 and 74 receive the code itself as sub-code: 0x72 is 114 and 0x74 is 116.
    QTest::newRow("72 gets the message code") << QByteArray("CC7200AB\r") << QStringList{"72/114:AB"};
    QTest::newRow("74 gets the message code") << QByteArray("CC7400CD\r") << QStringList{"74/116:CD"};
    // Sub-code 03, start index 0010, then one item per two characters. "01" gets index 0010 and
    // "02" gets 0011, so the calls carry "001001" and "001102".
    QTest::newRow("21 split") << QByteArray("CC2103" "0010" "0102\r") << QStringList{"21/3:001001", "21/3:001102"};
    // Index 000B with value 05 becomes eight calls, 0008 through 000F. In both spread rows the
    // range is the aligned block that holds the index: 0x0B lies in 8–15, and 7 lies in 6–11 for
    // 42/02.
    QTest::newRow("22/51 spread") << QByteArray("CC2251" "000B" "05\r")
                                  << QStringList{"22/51:000805", "22/51:000905", "22/51:000A05", "22/51:000B05",
                                                 "22/51:000C05", "22/51:000D05", "22/51:000E05", "22/51:000F05"};
    QTest::newRow("42/02 spread") << QByteArray("CC4202" "0007" "01\r")
                                  << QStringList{"42/2:000601", "42/2:000701", "42/2:000801", "42/2:000901",
                                                 "42/2:000A01", "42/2:000B01"};
    QTest::newRow("42 other sub-code whole") << QByteArray("CC4201000301\r") << QStringList{"42/1:000301"};
    // Sub-code 01 reaches the handler as 2. The twelve four-character values each get an index
    // from 0000 to 000B in front.
    QTest::newRow("18 twelve times with sub-code + 1")
        << QByteArray("CC1801" "0800" "0900" "1000" "1100" "1200" "1300" "1400" "1500" "1600" "1700" "1800" "1900\r")
        << QStringList{"18/2:00000800", "18/2:00010900", "18/2:00021000", "18/2:00031100",
                       "18/2:00041200", "18/2:00051300", "18/2:00061400", "18/2:00071500",
                       "18/2:00081600", "18/2:00091700", "18/2:000A1800", "18/2:000B1900"};
    QTest::newRow("code outside the table") << QByteArray("CC1301AA\r") << QStringList{};
    QTest::newRow("malformed code") << QByteArray("CC1G01AA\r") << QStringList{};
    // A start index that is not hexadecimal drops the whole message, so no item reaches the
    // handler.
    QTest::newRow("bad start index drops the message") << QByteArray("CC2103" "00X0" "0102\r") << QStringList{};
    QTest::newRow("code whose family has no handler") << QByteArray("CC8101\r") << QStringList{};
    QTest::newRow("06 is the link's own") << QByteArray("CC0601\r") << QStringList{};
    // The dropped message ends at its own line; the next line is dispatched as usual.
    QTest::newRow("a bad message does not stop the next")
        << QByteArray("CC2103" "G000" "01\rCC120102\r") << QStringList{"12/1:02"};
}

void TestLinkReceive::routing()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, calls);
    LinkRig rig;
    CallLog log;
    // Every code of the table has a handler except 81; 06, 09, 13 and 65 get one as well,
    // which must never be called.
    for (int code : {0x06, 0x09, 0x12, 0x13, 0x16, 0x17, 0x18, 0x20, 0x21, 0x22, 0x32, 0x42, 0x56, 0x65, 0x72, 0x74})
        rig.link.setHandler(code, log.handler(code));
    rig.connectUp();
    rig.receive(line);
    QCOMPARE(log.calls, calls);
    // Routing never makes the link send anything, whatever the row.
    QCOMPARE(rig.sent(), QStringList{});
}

void TestLinkReceive::batchEchoes_data()
{
    QTest::addColumn<int>("code");
    // Rows are named by the code in two-digit hexadecimal.
    for (int code : {0x20, 0x30, 0x40, 0x46})
        QTest::addRow("%02X", code) << code;
}

void TestLinkReceive::batchEchoes()
{
    QFETCH(int, code);
    // The code as upper-case hexadecimal, ready to splice into the lines and expected echoes.
    const QString c = QString::number(code, 16).toUpper();
    LinkRig rig;
    rig.connectUp();
    EchoLog batch;
    rig.link.setBatchEchoReceiver(&batch);

    // The link forwards characters 3-14 of every echo and sends nothing itself: the batch
    // session owns the queue and decides.
    rig.receive(("CC" + c + "010000000F\rCC" + c + "030010001F99\rCC" + c + "01\r").toLatin1());
    // Long echoes are cut to twelve characters, which drops the "99" of the second line. A short
    // one such as "CC…01" is forwarded whole.
    QCOMPARE(batch.echoes, (QStringList{c + "010000000F", c + "030010001F", c + "01"}));
    QCOMPARE(rig.sent(), QStringList{});
    QCOMPARE(batch.handshakes, 0);

    // Without a receiver they are dropped.
    rig.link.setBatchEchoReceiver(nullptr);
    rig.receive(("CC" + c + "010000000F\r").toLatin1());
    // The count stays at three: without a receiver, nothing is queued for later.
    QCOMPARE(batch.echoes.size(), 3);
}

void TestLinkReceive::handlerExceptionsStayInside()
{
    LinkRig rig;
    QStringList seen;
    rig.link.setHandler(0x21, [&](int, const QString &text) {
        seen.append(text);
        // Only the second item of the split message, index 0011, throws, so the items before and
        // after it show whether the dispatcher carries on.
        if (text.startsWith(QLatin1String("0011")))
            throw std::runtime_error("bad value");
    });
    rig.link.setHandler(0x12, [&](int, const QString &text) {
        seen.append(text);
        // An int is thrown instead of an exception with a message, so the warning has no reason
        // text.
        throw 42;
    });
    rig.link.setHandler(0x32, [&](int, const QString &text) { seen.append(text); });
    rig.connectUp();
    // ignoreMessage also makes the test fail if the warning is never printed, so both failures
    // must be reported exactly as written.
    QTest::ignoreMessage(QtWarningMsg, "Dispatcher: handler of code 21 failed: bad value");
    QTest::ignoreMessage(QtWarningMsg, "Dispatcher: handler of code 12 failed");
    rig.receive("CC2103" "0010" "010203\rCC120100\rCC320100010203\r");
    // The throwing item ends only its own call: the next item and the next lines go on.
    QCOMPARE(seen, (QStringList{"001001", "001102", "001203", "00", "00010203"}));
}

void TestLinkReceive::handlerMayReplaceItself()
{
    LinkRig rig;
    int first = 0;
    int second = 0;
    // The first handler swaps in a new one while it is running. The second line must reach the
    // replacement, and the running call must finish without harm.
    rig.link.setHandler(0x12, [&](int, const QString &) {
        ++first;
        rig.link.setHandler(0x12, [&](int, const QString &) { ++second; });
    });
    rig.connectUp();
    rig.receive("CC1201\rCC1201\r");
    QCOMPARE(first, 1);
    QCOMPARE(second, 1);
}

// ---- call records ----

void TestLinkReceive::callRecordBeforeHandshakeIsDropped()
{
    LinkRig rig;
    RecordingStore store(rig.port);
    rig.link.setCallRecordStore(&store);
    // Only opened: no handshake answer has arrived yet.
    rig.link.openLink();
    rig.drain();
    rig.port->clearWritten();

    const QByteArray record = "CC6507" + record88(u'1').toLatin1() + "\r";
    // Before the handshake, a call record is neither stored nor acknowledged.
    rig.receive(record);
    QVERIFY(store.groups.isEmpty());
    QCOMPARE(rig.sent(), QStringList{});

    rig.receive("CC0901\r");
    rig.drain();
    rig.port->clearWritten();
    rig.receive(record);
    QCOMPARE(store.groups, (QList<QStringList>{{"07"}}));
    // serial is read from "07" as 7, while serialText keeps the two characters.
    QCOMPARE(store.last.at(0).serial, 7);
    QCOMPARE(store.last.at(0).record, record88(u'1'));
    // The acknowledgement is "CC65" followed by the serial characters.
    QCOMPARE(rig.sent(), QStringList{"CC6507"});
}

void TestLinkReceive::callRecordCommittedThenAcknowledged()
{
    // Over TCP the acknowledgement would leave at once: at the moment the store commits,
    // nothing of it may have been written yet.
    LinkRig rig(Transport::Kind::Tcp);
    RecordingStore store(rig.port);
    rig.link.setCallRecordStore(&store);
    rig.connectUp();
    rig.receive("CC65A1" + record88(u'2').toLatin1() + "\r");
    // A single empty snapshot means the store was called once, before a single byte had gone out.
    QCOMPARE(store.writtenAtStore, QStringList{QString()});
    QCOMPARE(store.last.at(0).serialText, QStringLiteral("A1"));
    // "A1" keeps its characters in serialText, while serial reads 0 for it.
    QCOMPARE(store.last.at(0).serial, 0);
    // The serial characters go back exactly as received.
    QCOMPARE(rig.port->sentLines(), QStringList{"CC65A1"});
}

void TestLinkReceive::queuedRecordsGoTogether_data()
{
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<QList<QStringList>>("groups");
    QTest::addColumn<QStringList>("effects"); // what the exchange is sent and handlers see, in order

    const QByteArray r = record88(u'3').toLatin1();
    // CR LF between records still keeps them in a single group, because they arrive in one read.
    QTest::newRow("three in one read")
        << QByteArray("CC6501" + r + "\rCC6502" + r + "\r\nCC6503" + r + "\r")
        << QList<QStringList>{{"01", "02", "03"}} << QStringList{"CC6501", "CC6502", "CC6503"};
    // The acknowledgements of 01 and 02 leave before the 12 handler runs. Record 03 after it forms
    // a group of its own.
    QTest::newRow("another line ends the group")
        << QByteArray("CC6501" + r + "\rCC6502" + r + "\rCC120105\rCC6503" + r + "\r")
        << QList<QStringList>{{"01", "02"}, {"03"}} << QStringList{"CC6501", "CC6502", "12:05", "CC6503"};
    // A noise line ends the group as well, even though it produces no effect of its own.
    QTest::newRow("noise line ends the group")
        << QByteArray("CC6510" + r + "\rnoise\rCC6511" + r + "\r")
        << QList<QStringList>{{"10"}, {"11"}} << QStringList{"CC6510", "CC6511"};
    QTest::newRow("pieces arriving apart are separate groups")
        << QByteArray("CC6520" + r + "\r") << QList<QStringList>{{"20"}} << QStringList{"CC6520"};
}

void TestLinkReceive::queuedRecordsGoTogether()
{
    QFETCH(QByteArray, burst);
    QFETCH(QList<QStringList>, groups);
    QFETCH(QStringList, effects);

    LinkRig rig(Transport::Kind::Tcp);
    RecordingStore store(rig.port);
    rig.link.setCallRecordStore(&store);
    QStringList seen;
    // Handlers and acknowledgements land in one list in the order they happen.
    rig.link.setHandler(0x12, [&](int, const QString &text) {
        // Each handler call first logs the sends made since the previous entry and then clears
        // them, so sends and handler calls interleave in true order.
        seen.append(rig.port->sentLines());
        seen.append(QStringLiteral("12:") + text);
        rig.port->clearWritten();
    });
    rig.connectUp();
    rig.receive(burst);
    // Picks up the acknowledgements sent after the last handler call.
    seen.append(rig.port->sentLines());
    QCOMPARE(store.groups, groups);
    QCOMPARE(seen, effects);
    // When a group reached the store, neither it nor any later record had been acknowledged.
    QCOMPARE(store.writtenAtStore.size(), store.groups.size());
    // For every group, the snapshot taken when it was stored must hold no acknowledgement for that
    // group or any later one.
    for (qsizetype g = 0; g < store.groups.size(); ++g) {
        for (qsizetype later = g; later < store.groups.size(); ++later) {
            for (const QString &serial : store.groups.at(later))
                QVERIFY2(!store.writtenAtStore.at(g).contains("CC65" + serial), qPrintable(store.writtenAtStore.at(g)));
        }
    }
}

void TestLinkReceive::failedStoreSendsNoAcknowledgement_data()
{
    QTest::addColumn<bool>("throws");
    QTest::newRow("store returns false") << false;
    QTest::newRow("store throws") << true;
}

void TestLinkReceive::failedStoreSendsNoAcknowledgement()
{
    QFETCH(bool, throws);
    LinkRig rig;
    RecordingStore store(rig.port);
    store.commit = throws; // a throwing store fails even though it would have said yes
    // The throw comes on the first call only, so the records sent again in the second part are
    // committed.
    store.throwNext = throws;
    rig.link.setCallRecordStore(&store);
    CallLog log;
    rig.link.setHandler(0x12, log.handler(0x12));
    rig.connectUp();
    const QByteArray r = record88(u'4').toLatin1();
    if (throws)
        QTest::ignoreMessage(QtWarningMsg, "Dispatcher: call-record store failed: disk gone");
    rig.receive("CC6530" + r + "\rCC6531" + r + "\rCC120107\r");
    // Both records arrived in one read and were offered to the store as one group, yet neither is
    // acknowledged.
    QCOMPARE(store.groups, (QList<QStringList>{{"30", "31"}}));
    QCOMPARE(rig.sent(), QStringList{});
    QCOMPARE(log.calls, QStringList{"12/1:07"}); // the link goes on

    // The exchange sends them again; this time they are committed and acknowledged.
    store.commit = true;
    // The same serials count again after a failed store: both are stored and acknowledged now.
    rig.receive("CC6530" + r + "\rCC6531" + r + "\r");
    QCOMPARE(rig.sent(), (QStringList{"CC6530", "CC6531"}));
}

void TestLinkReceive::withoutStoreAcknowledgeAtOnce()
{
    LinkRig rig;
    rig.connectUp();
    // "CC65FF" has no record body, yet it is still acknowledged with its serial characters.
    rig.receive("CC6507" + record88(u'5').toLatin1() + "\rCC65FF\r");
    QCOMPARE(rig.sent(), (QStringList{"CC6507", "CC65FF"}));
}

void TestLinkReceive::linesWaitForTheStoreReport_data()
{
    QTest::addColumn<bool>("committed");
    QTest::newRow("committed") << true;
    QTest::newRow("not committed") << false;
}

void TestLinkReceive::linesWaitForTheStoreReport()
{
    // The store reports later, as the writer thread does: what arrives meanwhile (a deposit
    // answer, more records) waits, and follows the acknowledgements in arrival order.
    QFETCH(bool, committed);
    LinkRig rig(Transport::Kind::Tcp);
    RecordingStore store(rig.port);
    // The report is held, so everything after the first group has to wait.
    store.hold = true;
    rig.link.setCallRecordStore(&store);
    QStringList seen;
    rig.link.setHandler(0x12, [&](int, const QString &text) {
        seen.append(rig.port->sentLines());
        seen.append(QStringLiteral("12:") + text);
        rig.port->clearWritten();
    });
    rig.connectUp();
    const QByteArray r = record88(u'6').toLatin1();
    // Two reads. The group {01,02} goes to the store, while the 12 line and the whole second read
    // wait behind it.
    rig.receive("CC6501" + r + "\rCC6502" + r + "\rCC120105\r");
    rig.receive("CC6503" + r + "\rCC120106\r");
    QCOMPARE(store.groups, (QList<QStringList>{{"01", "02"}}));
    QVERIFY(rig.link.dispatcher().waitingForStore());
    // While the report is held, nothing is acknowledged and no handler runs.
    QCOMPARE(rig.port->sentLines(), QStringList{});
    QCOMPARE(seen, QStringList{});

    store.release(committed);
    // The acknowledgements leave at once; the lines that waited follow from the event loop,
    // after whatever the store does right after its report.
    const QStringList acks = committed ? QStringList{"CC6501", "CC6502"} : QStringList{};
    QCOMPARE(rig.port->sentLines(), acks);
    QCOMPARE(seen, QStringList{});
    // Here the waiting lines are replayed: the 12:05 handler, then the group {03}, which is held
    // again.
    QCoreApplication::processEvents();
    // The next group went to the store right behind the line that ended the first.
    QCOMPARE(store.groups, (QList<QStringList>{{"01", "02"}, {"03"}}));
    QCOMPARE(seen, (acks + QStringList{"12:05"}));
    QVERIFY(rig.link.dispatcher().waitingForStore());
    store.release(true);
    QCoreApplication::processEvents();
    // After the second release, CC6503 was sent before the 12:06 handler logged it, so this final
    // append adds nothing more.
    seen.append(rig.port->sentLines());
    // Even when {01,02} were not committed, record 03 is still stored and acknowledged on its own.
    QCOMPARE(seen, (acks + QStringList{"12:05", "CC6503", "12:06"}));
    QVERIFY(!rig.link.dispatcher().waitingForStore());
}

void TestLinkReceive::linesWaitingForTheStoreStopTheWatchdog_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("stops");
    QTest::newRow("keep-alive answer") << QByteArray("CC0901\r") << true;
    QTest::newRow("another record") << QByteArray("CC6502") + record88(u'8').toLatin1() + "\r" << true;
    QTest::newRow("no mark") << QByteArray("C0901\r") << false;
    QTest::newRow("no line end yet") << QByteArray("CC0901") << false;
}

void TestLinkReceive::linesWaitingForTheStoreStopTheWatchdog()
{
    // While the writer holds a group of records, the lines behind it wait; the exchange is
    // still speaking, so the watchdog must not count the slow disk as silence.
    QFETCH(QByteArray, line);
    QFETCH(bool, stops);
    LinkRig rig(Transport::Kind::Tcp);
    RecordingStore store(rig.port);
    store.hold = true;
    rig.link.setCallRecordStore(&store);
    rig.connectUp();
    rig.receive("CC6501" + record88(u'8').toLatin1() + "\r");
    QVERIFY(rig.link.dispatcher().waitingForStore());
    // The tick leaves the watchdog running, so the next line's effect on it can be seen.
    rig.link.handshakeRepeatTick();
    QVERIFY(rig.link.supervisor().watchdogTimer().isActive());
    rig.receive(line);
    QVERIFY(rig.link.dispatcher().waitingForStore());
    // The line is not dispatched yet, because the dispatcher is still waiting, but a completed
    // marked line stops the watchdog anyway.
    QCOMPARE(rig.link.supervisor().watchdogTimer().isActive(), !stops);
    // The held report is given before the test ends.
    store.release(true);
}

void TestLinkReceive::reportAfterTheConnectionWentIsNotAcknowledged_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("reconnected") << "reconnected";
    QTest::newRow("new transport") << "new transport";
    QTest::newRow("shut down") << "shut down";
}

void TestLinkReceive::reportAfterTheConnectionWentIsNotAcknowledged()
{
    // Records committed after their connection went are not acknowledged on another one:
    // the exchange sends them again over the new connection, where they count as repeated.
    QFETCH(QString, how);
    LinkRig rig(Transport::Kind::Tcp);
    RecordingStore store(rig.port);
    store.hold = true;
    rig.link.setCallRecordStore(&store);
    CallLog log;
    rig.link.setHandler(0x12, log.handler(0x12));
    rig.connectUp();
    const QByteArray r = record88(u'7').toLatin1();
    rig.receive("CC6501" + r + "\rCC120105\r");
    QCOMPARE(store.groups, (QList<QStringList>{{"01"}}));

    FakeTransport *port = rig.port;
    if (how == QLatin1String("reconnected")) {
        // The same port announces a new connection, as after a reconnection.
        Q_EMIT port->connectionMade();
    } else if (how == QLatin1String("new transport")) {
        // From here on, port points at the new transport, while rig.port still names the old one;
        // both are checked below.
        auto fresh = std::make_unique<FakeTransport>(Transport::Kind::Tcp);
        port = fresh.get();
        rig.link.setConnection(std::move(fresh), 1, QStringLiteral("127.0.0.1"));
        rig.link.openLink();
    } else {
        rig.link.shutdown();
    }
    // Only writes made after the connection changed are looked at.
    port->clearWritten();
    // The report is committed, yet it belongs to the connection that went away.
    store.release(true);
    // The dispatcher stops waiting even though no acknowledgement is sent.
    QVERIFY(!rig.link.dispatcher().waitingForStore());
    rig.drain();
    QVERIFY2(!port->sentLines().contains(QStringLiteral("CC6501")), qPrintable(port->sentLines().join(' ')));
    QVERIFY(!rig.port->sentLines().contains(QStringLiteral("CC6501")));
    // The line that waited behind the records came over the old connection: dropped.
    QCOMPARE(log.calls, QStringList{});
}

void TestLinkReceive::reportAfterTheLinkIsGoneIsIgnored()
{
    // Held in a unique_ptr so the link can be destroyed while the store still holds its report.
    auto rig = std::make_unique<LinkRig>(Transport::Kind::Tcp);
    RecordingStore store(rig->port);
    store.hold = true;
    rig->link.setCallRecordStore(&store);
    rig->connectUp();
    rig->receive("CC6501" + record88(u'8').toLatin1() + "\r");
    QCOMPARE(store.groups.size(), 1);
    // Destroys the link while the report is still held.
    rig.reset();
    store.release(true); // nothing to acknowledge it on, and no crash
    // release cleared held before calling the report.
    QVERIFY(!store.held);
}

// ---- malformed input ----

void TestLinkReceive::randomLinesNeverBreakTheDispatcher()
{
    LinkRig rig;
    // A fixed seed makes every run produce the same lines, so a failure can be repeated.
    QRandomGenerator random(20240611);
    int calls = 0;
    QStringList problems;
    // Each code gets its own checker that notes any broken rule as text instead of failing at
    // once, so a single run can report many problems.
    auto check = [&](int code) {
        return [&, code](int sub, const QString &text) {
            ++calls;
            // A sub-code outside 0–256 counts as a problem.
            if (sub < 0 || sub > 256)
                problems.append(QStringLiteral("%1: sub-code %2").arg(code).arg(sub));
            // No handler text may be longer than the assembler's pending limit.
            if (text.size() > LineAssembler::maxPendingLength())
                problems.append(QStringLiteral("%1: text of %2").arg(code).arg(text.size()));
            // This matches the routing rows, where 72 and 74 receive the code itself as sub-code.
            if ((code == 0x72 || code == 0x74) && sub != code)
                problems.append(QStringLiteral("%1: sub-code %2").arg(code).arg(sub));
            // Items of split messages begin with their index as four hexadecimal digits
            // (after the two slot characters for extension field 14).
            const bool split = code == 0x18 || code == 0x31 || code == 0x41 || code == 0x44 || code == 0x47
                               || code == 0x77 || (code == 0x21 && sub != 14) || (code == 0x22 && sub == 51)
                               || (code == 0x42 && sub == 2);
            if (split) {
                // static, so the pattern is built once rather than on every call.
                static const QRegularExpression index(QStringLiteral("^[0-9A-F]{4}"));
                if (!index.match(text).hasMatch())
                    problems.append(QStringLiteral("%1/%2: item %3").arg(code).arg(sub).arg(text));
            }
            // About one call in fifty throws, so failures land at random points, including inside
            // split messages.
            if (random.bounded(50) == 0)
                throw std::runtime_error("handler failure");
        };
    };
    for (int code = 0; code < 256; ++code)
        rig.link.setHandler(code, check(code));
    // Reports success for groups of odd size and failure for even ones, so both the acknowledging
    // and the silent path are exercised.
    class CountingStore : public CallRecordStore
    {
    public:
        int records = 0;
        void storeRecords(const QList<CallRecordMessage> &r, Report report) override
        {
            records += int(r.size());
            report(r.size() % 2 == 1);
        }
    } store;
    rig.link.setCallRecordStore(&store);
    rig.connectUp();
    // The dispatcher reports each handler failure; count them instead of printing them.
    static int warnings = 0;
    // Reset explicitly in case the slot runs more than once in a process.
    warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type == QtWarningMsg)
            ++warnings;
    });
    // The scope guard puts the previous handler back even when a QVERIFY returns early.
    auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

    // Lines built from pieces the exchange uses, plus noise: codes of the table, sub-codes,
    // hexadecimal and F-filled fields, blanks, control and high bytes, stray line ends.
    const QList<QByteArray> codes{"06", "09", "12", "16", "17", "18", "20", "21", "22", "30", "31", "32", "38",
                                  "39", "40", "41", "42", "44", "45", "46", "47", "48", "51", "52", "54", "55",
                                  "56", "65", "72", "74", "77", "78", "81", "82", "91", "ZZ", "0", "", "CC"};
    const QList<QByteArray> parts{"FF", "FFFF", "0A", "00", "01", "02", "14", "51", "99", "F000", "EFFF", "0010",
                                  " ", "  ", "\t", "*", "CC", "C", "\n", "\r", "\r\n", "G1", "-1", "\x80\xFF",
                                  QByteArray(1, '\0'), "0123456789ABCDEF", "zz"};
    const int lines = 5000;
    for (int i = 0; i < lines; ++i) {
        QByteArray line;
        // Nine lines in ten start with the mark; the rest test lines without one.
        if (random.bounded(10) != 0)
            line += "CC" + codes.at(random.bounded(int(codes.size())));
        const int n = random.bounded(12);
        for (int k = 0; k < n; ++k) {
            // One part in eight is 1 to 5 random bytes (the upper bound is exclusive), so any byte
            // value can appear.
            if (random.bounded(8) == 0) {
                QByteArray noise(random.bounded(1, 6), '\0');
                for (char &c : noise)
                    c = char(random.bounded(256));
                line += noise;
            } else {
                line += parts.at(random.bounded(int(parts.size())));
            }
        }
        line += random.bounded(2) ? "\r" : "\n";
        // Sometimes several lines arrive in one piece, sometimes a line in two.
        if (random.bounded(4) == 0 && line.size() > 2) {
            const int cut = random.bounded(line.size());
            rig.receive(line.left(cut));
            rig.receive(line.mid(cut));
        } else {
            rig.receive(line);
        }
        // The send timer runs now and then, so the link's own sends interleave with the received
        // lines.
        if (random.bounded(3) == 0)
            rig.link.sendTimerTick();
        // An occasional handshake answer keeps the link connected for the rest.
        if (rig.link.state() != LinkState::Connected)
            rig.receive("\rCC0901\r");
    }
    rig.drain();

    // Only the first ten problems are printed, to keep the output readable.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 10).join('\n')));
    // More calls than a quarter of the lines shows that handlers were really reached, not just
    // that nothing failed.
    QVERIFY2(calls > lines / 4, qPrintable(QString::number(calls)));
    // At least some records reached the store despite the noise.
    QVERIFY(store.records > 0);
    QVERIFY(warnings > 0); // handler failures were reported, and the link went on
    // Whatever was sent is a sequence of well-formed commands.
    for (const QString &line : rig.port->sentLines())
        QVERIFY2(line.startsWith(QLatin1String("CC")), qPrintable(line));
}

// This test needs no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestLinkReceive)
#include "tst_link_receive.moc"
