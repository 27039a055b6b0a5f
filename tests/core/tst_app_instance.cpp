// One copy per program folder: the lock file decides, whatever temporary folder each copy
// has, and the lock of a copy that was killed does not block the next start. The headless
// program reports what the link dropped on SIGUSR1 and at exit.

#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QString kelvanBinary()
{
    const QString dir = qEnvironmentVariable("KELVAN_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/kelvan");
}

// kelvan --headless on the folder, with its own temporary folder; stderr is collected.
class Headless
{
public:
    Headless(const QString &home, const QString &tmp)
    {
        QDir().mkpath(tmp);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        m_process.setProcessEnvironment(env);
        m_process.start(kelvanBinary(), {QStringLiteral("--headless"), QStringLiteral("--home"), home});
    }
    ~Headless()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString err()
    {
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return m_err;
    }
    QProcess &process() { return m_process; }
    void signal(int sig) { ::kill(pid_t(m_process.processId()), sig); }

private:
    QProcess m_process;
    QString m_err;
};

const QString kRunning = QStringLiteral("running headless");

} // namespace

class TestAppInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lockDecidesInProcess();
    void secondCopyWithAnotherTmpdirDoesNotRun();
};

void TestAppInstance::lockDecidesInProcess()
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/not/yet/there");
    {
        SingleInstance first(home);
        QVERIFY(first.claim());
        QVERIFY(QFileInfo::exists(first.lockFilePath()));
        QCOMPARE(QFileInfo(first.lockFilePath()).path(), QDir(home).absolutePath());
        SingleInstance second(home);
        QVERIFY(!second.claim());
    }
    // Released with its holder.
    QVERIFY(!QFileInfo::exists(home + QLatin1Char('/') + SingleInstance::lockFileName()));
    SingleInstance third(home);
    QVERIFY(third.claim());
}

void TestAppInstance::secondCopyWithAnotherTmpdirDoesNotRun()
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    // An exchange address where nobody listens: the program runs without touching a port.
    QFile ini(home + QStringLiteral("/ComInit.INI"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[ConnectMode]\nMode=1\n\n[TCP]\nIPADD=127.0.0.1\nPort=9\n");
    ini.close();

    Headless first(home, dir.path() + QStringLiteral("/tmp-a"));
    QTRY_VERIFY_WITH_TIMEOUT(first.err().contains(kRunning), 20000);

    {
        Headless second(home, dir.path() + QStringLiteral("/tmp-b"));
        QVERIFY(second.process().waitForFinished(20000));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY2(second.err().contains(QLatin1String("another copy is already running")), qPrintable(second.err()));
        QVERIFY(!second.err().contains(kRunning));
    }

    // Killed without a chance to release its lock: the next copy takes the lock over.
    first.signal(SIGKILL);
    QVERIFY(first.process().waitForFinished(10000));
    QVERIFY(QFileInfo::exists(home + QLatin1Char('/') + SingleInstance::lockFileName()));
    Headless third(home, dir.path() + QStringLiteral("/tmp-b"));
    QTRY_VERIFY_WITH_TIMEOUT(third.err().contains(kRunning), 20000);

    // SIGUSR1 reports what the link dropped and goes on; the report comes again at exit.
    const QString report = QStringLiteral("dropped link input: bytes without a line");
    QVERIFY(!third.err().contains(report));
    third.signal(SIGUSR1);
    QTRY_VERIFY_WITH_TIMEOUT(third.err().contains(report), 10000);
    QCOMPARE(third.process().state(), QProcess::Running);
    third.signal(SIGTERM);
    QVERIFY(third.process().waitForFinished(10000));
    QCOMPARE(third.process().exitCode(), 0);
    QCOMPARE(third.err().count(report), 2);
}

QTEST_GUILESS_MAIN(TestAppInstance)
#include "tst_app_instance.moc"
