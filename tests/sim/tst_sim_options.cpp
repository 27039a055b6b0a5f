// The command line of viva-sim and its file of call records.

#include "SimOptions.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vivasim;

// Each test calls SimOptions::parse or one of the file readers directly, and on an error only
// checks that the message contains the expected part.
class TestSimOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void recordFile();
    void recordFileRefusesWhatTheLinkCannotCarry();
    void faults_data();
    void faults();
    void liveOptions_data();
    void liveOptions();
    void liveScriptFile();
};

// Error rows give part of the expected message. The others give a summary of every parsed value,
// with "-" for the seed when none is given.
void TestSimOptions::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");   // part of the error, empty when none
    QTest::addColumn<QString>("summary"); // the options read, when no error

    const QString defaults = QStringLiteral("port=10001 pty=0 rate=0 burst=0 live=0 garbage=0 split=0 silence=0 drop=0 v=0 seed=-");
    QTest::newRow("defaults") << QStringList() << QString() << defaults;
    QTest::newRow("demo arguments") << QStringList{"--port", "0", "--records-per-second", "0.1", "--live"} << QString()
                                    << "port=0 pty=0 rate=0.1 burst=0 live=1 garbage=0 split=0 silence=0 drop=0 v=0 seed=-";
    // Both "--opt value" and "--opt=value" forms are accepted; the two durations are given in
    // seconds and stored in milliseconds, so 2.5 becomes 2500 and 1 becomes 1000.
    QTest::newRow("everything") << QStringList{"--port=4000", "--pty", "--burst", "500", "--garbage", "0.25", "--split",
                                               "--silence-after", "2.5", "--drop-after=1", "-v", "--seed", "42"}
                                << QString()
                                << "port=4000 pty=1 rate=0 burst=500 live=0 garbage=0.25 split=1 silence=2500 drop=1000 v=1 seed=42";
    // 70000 is refused for the port, while 0 and 4000 pass.
    QTest::newRow("port too large") << QStringList{"--port", "70000"} << "--port" << QString();
    QTest::newRow("port missing") << QStringList{"--port"} << "needs a value" << QString();
    QTest::newRow("negative rate") << QStringList{"--records-per-second", "-1"} << "--records-per-second" << QString();
    QTest::newRow("rate not a number") << QStringList{"--records-per-second", "fast"} << "--records-per-second" << QString();
    // The rate must be a finite, non-negative number, so "inf" fails in the same way as "fast" or
    // -1.
    QTest::newRow("rate infinite") << QStringList{"--records-per-second", "inf"} << "--records-per-second" << QString();
    QTest::newRow("garbage above 1") << QStringList{"--garbage", "1.5"} << "--garbage" << QString();
    QTest::newRow("burst negative") << QStringList{"--burst", "-3"} << "--burst" << QString();
    // A silence of zero seconds is refused.
    QTest::newRow("silence zero") << QStringList{"--silence-after", "0"} << "--silence-after" << QString();
    QTest::newRow("seed negative") << QStringList{"--seed", "-1"} << "--seed" << QString();
    // An empty file name after "=" counts as an error.
    QTest::newRow("empty records file name") << QStringList{"--records="} << "--records" << QString();
    QTest::newRow("unknown") << QStringList{"--fast"} << "unknown argument: --fast" << QString();
}

void TestSimOptions::parse()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QFETCH(QString, summary);
    const SimOptions o = SimOptions::parse(args);
    if (!error.isEmpty()) {
        QVERIFY2(o.error.contains(error), qPrintable(o.error));
        return;
    }
    QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
    const ServerOptions &s = o.server;
    // Each .arg fills the lowest placeholder still unfilled, so the chain follows %1 to %11 in
    // order; bool flags are cast to int to print as 0 or 1.
    const QString read = QStringLiteral("port=%1 pty=%2 rate=%3 burst=%4 live=%5 garbage=%6 split=%7 silence=%8 drop=%9 v=%10 seed=%11")
                             .arg(s.port).arg(int(s.pty)).arg(o.recordsPerSecond).arg(o.burst).arg(int(o.live))
                             .arg(s.garbage).arg(int(s.split)).arg(s.silenceAfterMs).arg(s.dropAfterMs).arg(int(s.verbose))
                             .arg(o.seedGiven ? QString::number(o.seed) : QStringLiteral("-"));
    QCOMPARE(read, summary);
}

// A fault reads "kind:code:field", plus a range "A-B" for missing-items; the code has two
// hexadecimal digits, the field two decimal digits or "*", and a single index is stored as the
// range "7-7".
void TestSimOptions::faults_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("read");  // the faults as their texts
    QTest::addColumn<QString>("error");     // part of the error, empty when none
    QTest::newRow("none") << QStringList() << QStringList() << QString();
    QTest::newRow("three")
        << QStringList{"--fault", "no-echo:20:45", "--fault=no-answer:22:*", "--fault", "missing-items:20:03:5-9"}
        << QStringList{"no-echo:20:45", "no-answer:22:*", "missing-items:20:03:5-9"} << QString();
    QTest::newRow("one index") << QStringList{"--fault", "missing-items:40:03:7"} << QStringList{"missing-items:40:03:7-7"}
                               << QString();
    QTest::newRow("unknown kind") << QStringList{"--fault", "no-reply:20:03"} << QStringList() << "unknown kind";
    QTest::newRow("bad code") << QStringList{"--fault", "no-echo:2:03"} << QStringList() << "two hexadecimal";
    QTest::newRow("bad field") << QStringList{"--fault", "no-echo:20:3"} << QStringList() << "two decimal";
    QTest::newRow("range backwards") << QStringList{"--fault", "missing-items:20:03:9-5"} << QStringList() << "A <= B";
    QTest::newRow("range missing") << QStringList{"--fault", "missing-items:20:03"} << QStringList() << "parts";
    QTest::newRow("no value") << QStringList{"--fault"} << QStringList() << "needs a value";
}

void TestSimOptions::faults()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, read);
    QFETCH(QString, error);
    const SimOptions o = SimOptions::parse(args);
    if (!error.isEmpty()) {
        QVERIFY2(o.error.contains(error), qPrintable(o.error));
        return;
    }
    QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
    QStringList texts;
    // text() writes each fault back in the same form it was read, so the comparison also checks
    // that the range is normalised.
    for (const ProtocolFault &f : o.faults)
        texts.append(f.text());
    QCOMPARE(texts, read);
}

void TestSimOptions::recordFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray good(88, '1');
    const QByteArray shortOne(87, '2');
    file.write(good + "\r\n\n   \n" + shortOne + "\n" + good);
    file.close();

    QStringList records;
    QStringList warnings;
    QString error;
    QVERIFY2(readRecordFile(path, &records, &warnings, &error), qPrintable(error));
    QCOMPARE(records, (QStringList{QString::fromLatin1(good), QString::fromLatin1(shortOne), QString::fromLatin1(good)}));
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().contains(QLatin1String("line 4")));
}

void TestSimOptions::recordFileRefusesWhatTheLinkCannotCarry()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(88, '1') + "\n" + QByteArray(40, '1') + "\t" + QByteArray(47, '1') + "\n");
    file.close();
    QStringList records{QStringLiteral("untouched")};
    QString error;
    QVERIFY(!readRecordFile(path, &records, nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("line 2")), qPrintable(error));
    QCOMPARE(records, QStringList{QStringLiteral("untouched")});

    // A file that cannot be opened gives an error naming the file.
    QVERIFY(!readRecordFile(dir.filePath(QStringLiteral("missing.txt")), &records, nullptr, &error));
    QVERIFY(error.contains(QLatin1String("missing.txt")));
}

// Setting the interval or a script does not switch live reports on; only "--live" does. An
// interval of 0 is refused.
void TestSimOptions::liveOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("live");

    QTest::newRow("defaults") << QStringList() << QString() << 0 << QString() << false;
    QTest::newRow("interval and script") << QStringList{"--live-interval", "50", "--live-script=calls.txt"} << QString()
                                         << 50 << "calls.txt" << false;
    QTest::newRow("interval with --live") << QStringList{"--live", "--live-interval=250"} << QString() << 250
                                          << QString() << true;
    QTest::newRow("interval zero") << QStringList{"--live-interval", "0"} << "--live-interval" << 0 << QString() << false;
    QTest::newRow("interval not a number") << QStringList{"--live-interval", "soon"} << "--live-interval" << 0
                                           << QString() << false;
    QTest::newRow("script without a file") << QStringList{"--live-script"} << "needs a value" << 0 << QString() << false;
}

void TestSimOptions::liveOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const SimOptions o = SimOptions::parse(args);
    if (!error.isEmpty()) {
        QVERIFY2(o.error.contains(error), qPrintable(o.error));
        return;
    }
    QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
    QTEST(o.liveIntervalMs, "intervalMs");
    QTEST(o.liveScript, "script");
    QTEST(o.live, "live");
}

// Lines starting with "#" and blank lines are skipped, surrounding spaces are trimmed and CRLF is
// accepted; a control character fails, and the error names its line.
void TestSimOptions::liveScriptFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("live.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# an outgoing call\r\nCC911001000005FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n\n  CC8101000C071E  \n");
    file.close();
    QStringList lines;
    QString error;
    QVERIFY2(readLiveScript(path, &lines, &error), qPrintable(error));
    QCOMPARE(lines, (QStringList{"CC911001000005FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "CC8101000C071E"}));

    // The same QFile is reopened with Truncate, so the second content fully replaces the first.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("CC9110\n\x01CC81\n");
    file.close();
    QVERIFY(!readLiveScript(path, &lines, &error));
    QVERIFY2(error.contains(QLatin1String("line 2")), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestSimOptions)
#include "tst_sim_options.moc"
