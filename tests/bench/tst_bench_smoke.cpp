// Every benchmark run at a tiny size (a few hundred records, a small prefill), so that one
// broken by a change of the schema or of an interface fails here, long before someone runs
// bench/run.sh by hand. Each must end with status 0 and print a verdict line for every goal
// it lists with --goals. The figures themselves are not judged: at these sizes and on a
// shared machine they mean nothing.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

class TestBenchSmoke : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyGoalIsReported_data();
    void everyGoalIsReported();
};

namespace {

QString binDir()
{
    const QString fromEnv = qEnvironmentVariable("KELVAN_BIN_DIR");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnv;
}

struct Output
{
    int exitCode = -1;
    QString out;
};

Output run(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    Output o;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        o.out = QStringLiteral("(timed out)\n") + QString::fromUtf8(p.readAllStandardOutput());
        return o;
    }
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    if (o.exitCode != 0)
        o.out += QStringLiteral("\nstderr:\n") + QString::fromUtf8(p.readAllStandardError());
    return o;
}

} // namespace

void TestBenchSmoke::everyGoalIsReported_data()
{
    QTest::addColumn<QString>("bench");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("link") << "bench_link" << QStringList{"1000"};
    QTest::newRow("intake") << "bench_intake"
                            << QStringList{"--records", "50", "--held", "300", "--instr-records", "5"};
    QTest::newRow("window thread") << "bench_window_thread" << QStringList{"100", "1"};
    QTest::newRow("charges") << "bench_charges" << QStringList{"--records", "2000"};
    QTest::newRow("monitor") << "bench_monitor" << QStringList{"3000", "300", "100"};
    QTest::newRow("signalling") << "bench_signalling" << QStringList{"1000"};
    QTest::newRow("startup") << "bench_startup" << QStringList{"--records", "2000", "--runs", "1"};
    QTest::newRow("ledger") << "bench_ledger" << QStringList{"1"};
    QTest::newRow("rooms") << "bench_rooms" << QStringList{"--held", "2000", "--records", "200"};
    QTest::newRow("store") << "bench_store" << QStringList{"--records", "3000", "--interval", "20"};
    QTest::newRow("web") << "bench_web"
                         << QStringList{"--records", "2000", "--burst", "100", "--rounds", "1", "--clients", "3", "--poll-ms", "200"};
    QTest::newRow("central") << "bench_central" << QStringList{"--records", "20", "--held", "200", "--backlog", "3000"};
}

void TestBenchSmoke::everyGoalIsReported()
{
    QFETCH(QString, bench);
    QFETCH(QStringList, args);
    const QString program = binDir() + QLatin1Char('/') + bench;
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program + QStringLiteral(" is not built")));

    const Output listed = run(program, {QStringLiteral("--goals")}, 30000);
    QCOMPARE(listed.exitCode, 0);
    QStringList goals;
    for (const QString &line : listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QVERIFY2(line.startsWith(QLatin1String("goal | ")), qPrintable(line));
        goals.append(line.mid(7));
    }
    QVERIFY2(!goals.isEmpty(), qPrintable(bench + QStringLiteral(" lists no goal")));

    const Output o = run(program, args, 120000);
    QVERIFY2(o.exitCode == 0, qPrintable(o.out));
    const bool valgrind = !QStandardPaths::findExecutable(QStringLiteral("valgrind")).isEmpty();
    for (const QString &goal : goals) {
        // One line per goal, with a figure and a verdict of its own.
        const QRegularExpression line(QStringLiteral("^goal \\| %1 \\| ([^|\\n]+) \\| (met|not met|did not run)$")
                                          .arg(QRegularExpression::escape(goal)),
                                      QRegularExpression::MultilineOption);
        const QList<QRegularExpressionMatch> found = [&] {
            QList<QRegularExpressionMatch> all;
            auto it = line.globalMatch(o.out);
            while (it.hasNext())
                all.append(it.next());
            return all;
        }();
        QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1: %2 lines for \"%3\"\n%4")
                                                   .arg(bench).arg(found.size()).arg(goal, o.out)));
        const QString figure = found.first().captured(1).trimmed();
        const QString verdict = found.first().captured(2);
        QVERIFY2(!figure.isEmpty(), qPrintable(goal));
        // Only the instruction counts may be missing, and only where valgrind is not installed.
        if (verdict == QLatin1String("did not run")) {
            QVERIFY2(goal.contains(QLatin1String("callgrind")) && !valgrind,
                     qPrintable(QStringLiteral("%1: %2 did not run: %3").arg(bench, goal, figure)));
        }
    }
}

QTEST_GUILESS_MAIN(TestBenchSmoke)
#include "tst_bench_smoke.moc"
