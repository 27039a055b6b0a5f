// One copy per program folder: the lock file decides, whatever temporary folder each copy
// has, and the lock of a copy that was killed does not block the next start. A program
// folder that cannot be written leaves the decision to the lock in Data/; where neither
// can hold a lock the program does not start. The headless program reports what the link
// dropped on SIGUSR1 and at exit.

#include "app/SingleInstance.h"
#include "core/DataStores.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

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
    // unprivileged: run as an ordinary user (dropped to with setpriv when the tests run as
    // root, who passes every file mode).
    Headless(const QString &home, const QString &tmp, bool unprivileged = false)
    {
        QDir().mkpath(tmp);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        m_process.setProcessEnvironment(env);
        const QStringList args{QStringLiteral("--headless"), QStringLiteral("--home"), home};
        if (unprivileged && ::geteuid() == 0) {
            m_process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"),
                                                                   QStringLiteral("--regid=65534"),
                                                                   QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                                                   kelvanBinary()}
                                                           + args);
        } else {
            m_process.start(kelvanBinary(), args);
        }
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

// Every file and folder below root with its size and time of change, to tell that nothing
// was written.
QStringList snapshot(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// A program folder ready to run, with ComInit.INI naming an exchange address where nobody
// listens, so the program runs without touching a port.
void writeComInit(const QString &home)
{
    QDir().mkpath(home);
    QFile ini(home + QStringLiteral("/ComInit.INI"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[ConnectMode]\nMode=1\n\n[TCP]\nIPADD=127.0.0.1\nPort=9\n");
}

// The ordinary user the unprivileged copies run as (setpriv) when the tests run as root.
constexpr uid_t Nobody = 65534;

bool giveTo(const QString &path, uid_t uid)
{
    return ::chown(QFile::encodeName(path).constData(), uid, gid_t(uid)) == 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class TestAppInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lockDecidesInProcess();
    void secondCopyWithAnotherTmpdirDoesNotRun();
    void lockInDataWhenTheFolderIsReadOnly_data();
    void lockInDataWhenTheFolderIsReadOnly();
    void readOnlyFolderAsAnOrdinaryUser();
    void nothingWritableDoesNotStart();
};

void TestAppInstance::lockDecidesInProcess()
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/not/yet/there");
    {
        SingleInstance first(home);
        QCOMPARE(first.claim(), SingleInstance::Claim::Running);
        QVERIFY(QFileInfo::exists(first.lockFilePath()));
        QCOMPARE(QFileInfo(first.lockFilePath()).path(), QDir(home).absolutePath());
        SingleInstance second(home);
        QCOMPARE(second.claim(), SingleInstance::Claim::OtherCopy);
    }
    // Released with its holder.
    QVERIFY(!QFileInfo::exists(home + QLatin1Char('/') + SingleInstance::lockFileName()));
    SingleInstance third(home);
    QCOMPARE(third.claim(), SingleInstance::Claim::Running);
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

void TestAppInstance::lockInDataWhenTheFolderIsReadOnly_data()
{
    // Which lock files a copy cannot make: "folder", "data", "both" or "" (none); "absent":
    // no first copy runs.
    QTest::addColumn<QString>("firstCannot");
    QTest::addColumn<QString>("secondCannot");
    QTest::addColumn<SingleInstance::Claim>("second");

    QTest::newRow("both copies without the folder") << "folder" << "folder" << SingleInstance::Claim::OtherCopy;
    QTest::newRow("read-only folder first, writable one second") << "folder" << "" << SingleInstance::Claim::OtherCopy;
    QTest::newRow("writable folder first, read-only one second") << "" << "folder" << SingleInstance::Claim::OtherCopy;
    QTest::newRow("Data/ only for the first") << "data" << "folder" << SingleInstance::Claim::OtherCopy;
    QTest::newRow("neither for the second, the first runs") << "" << "both" << SingleInstance::Claim::OtherCopy;
    QTest::newRow("neither, no other copy") << "absent" << "both" << SingleInstance::Claim::CannotLock;
}

void TestAppInstance::lockInDataWhenTheFolderIsReadOnly()
{
    QFETCH(QString, firstCannot);
    QFETCH(QString, secondCannot);
    QFETCH(SingleInstance::Claim, second);

    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    const auto refused = [&home](const QString &which) {
        QStringList paths;
        if (which == QLatin1String("folder") || which == QLatin1String("both"))
            paths << QDir(home).absoluteFilePath(SingleInstance::lockFileName());
        if (which == QLatin1String("data") || which == QLatin1String("both"))
            paths << QDir(home + QStringLiteral("/Data")).absoluteFilePath(SingleInstance::lockFileName());
        return paths;
    };

    SingleInstance first(home);
    if (firstCannot != QLatin1String("absent")) {
        first.setUnwritableForTest(refused(firstCannot));
        QCOMPARE(first.claim(), SingleInstance::Claim::Running);
        QCOMPARE(QFileInfo::exists(first.lockFilePath()), firstCannot != QLatin1String("folder"));
        QCOMPARE(QFileInfo::exists(first.dataLockFilePath()), firstCannot != QLatin1String("data"));
    }

    SingleInstance next(home);
    next.setUnwritableForTest(refused(secondCannot));
    QCOMPARE(next.claim(), second);
    if (second == SingleInstance::Claim::OtherCopy)
        QCOMPARE(next.otherProcessId(), QCoreApplication::applicationPid());
    else
        QVERIFY2(next.lockError().contains(QLatin1String("permission denied")), qPrintable(next.lockError()));
    if (second == SingleInstance::Claim::CannotLock) {
        QVERIFY(!QFileInfo::exists(next.lockFilePath()));
        QVERIFY(!QFileInfo::exists(next.dataLockFilePath()));
    }
}

void TestAppInstance::readOnlyFolderAsAnOrdinaryUser()
{
    // An installation under a system folder: the program folder belongs to root, its Data/
    // to the user who runs the program.
    QTemporaryDir dir;
    QVERIFY(setMode(dir.path(), 0755));
    const QString home = dir.path() + QStringLiteral("/home");
    writeComInit(home);
    const QString data = home + QStringLiteral("/Data");
    QVERIFY(QDir().mkpath(data));
    const QString tmp = dir.path() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(tmp));
    QVERIFY(setMode(tmp, 01777));
    if (::geteuid() == 0) {
        QVERIFY(giveTo(data, Nobody));
    } else {
        QVERIFY(setMode(home, 0555));
    }

    Headless first(home, tmp, true);
    QTRY_VERIFY_WITH_TIMEOUT(first.err().contains(kRunning), 20000);
    QVERIFY(QFileInfo::exists(data + QLatin1Char('/') + SingleInstance::lockFileName()));
    QVERIFY(!QFileInfo::exists(home + QLatin1Char('/') + SingleInstance::lockFileName()));

    // A second copy of the same user does not run, and names the one that does.
    {
        Headless second(home, tmp, true);
        QVERIFY(second.process().waitForFinished(20000));
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY2(second.err().contains(QStringLiteral("another copy is already running for %1 (process %2)")
                                           .arg(home)
                                           .arg(first.process().processId())),
                 qPrintable(second.err()));
        QVERIFY(!second.err().contains(kRunning));
    }
    // Nor does a copy that may write the program folder (root, or the folder's owner).
    if (::geteuid() == 0) {
        Headless owner(home, tmp, false);
        QVERIFY(owner.process().waitForFinished(20000));
        QVERIFY2(owner.err().contains(QLatin1String("another copy is already running")), qPrintable(owner.err()));
        QVERIFY(!owner.err().contains(kRunning));
    }
    QCOMPARE(first.process().state(), QProcess::Running);
    first.signal(SIGTERM);
    QVERIFY(first.process().waitForFinished(10000));
    if (::geteuid() != 0)
        setMode(home, 0755);
}

void TestAppInstance::nothingWritableDoesNotStart()
{
    // Neither the program folder nor its Data/ can be written by the user: no copy can be
    // kept off the databases, so none starts, and nothing is written.
    QTemporaryDir dir;
    QVERIFY(setMode(dir.path(), 0755));
    const QString home = dir.path() + QStringLiteral("/home");
    writeComInit(home);
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Data")));
    const QString tmp = dir.path() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(tmp));
    QVERIFY(setMode(tmp, 01777));
    if (::geteuid() != 0) {
        QVERIFY(setMode(home + QStringLiteral("/Data"), 0555));
        QVERIFY(setMode(home, 0555));
    }
    const QStringList before = snapshot(home);

    Headless copy(home, tmp, true);
    QVERIFY(copy.process().waitForFinished(20000));
    QCOMPARE(copy.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.process().exitCode(), startupFailureExitCode(StartupFailure::F7));
    QCOMPARE(copy.process().exitCode(), 17);
    QVERIFY2(copy.err().contains(startupFailureText(StartupFailure::F7)), qPrintable(copy.err()));
    QVERIFY(!copy.err().contains(kRunning));
    QCOMPARE(snapshot(home), before);
    if (::geteuid() != 0) {
        setMode(home, 0755);
        setMode(home + QStringLiteral("/Data"), 0755);
    }
}

QTEST_GUILESS_MAIN(TestAppInstance)
#include "tst_app_instance.moc"
