// The checks of the two databases at start: a file that refuses writes or whose pages are
// damaged is the start-up failure of that file, and is not replaced by its template;
// databases restored from the templates are readable by their owner only.

#include "TestHome.h"
#include "core/Database.h"
#include "core/DataStores.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

QString kelvanBinary()
{
    const QString dir = qEnvironmentVariable("KELVAN_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/kelvan");
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Page size and the first page of the table, read through a connection of its own.
std::pair<int, int> tablePage(const QString &file, const QString &table)
{
    const QString name = QUuid::createUuid().toString();
    std::pair<int, int> result{0, 0};
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
                result.first = q.value(0).toInt();
            q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?"));
            q.addBindValue(table);
            if (q.exec() && q.next())
                result.second = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// Overwrites the first page of the table with junk, as a disk error would.
void damageTable(const QString &file, const QString &table)
{
    const auto [pageSize, page] = tablePage(file, table);
    QVERIFY(pageSize > 0 && page > 1);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(qint64(page - 1) * pageSize));
    QCOMPARE(f.write(QByteArray(pageSize, char(0x5a))), qint64(pageSize));
}

constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                       | QFile::WriteOther | QFile::ExeOther;

} // namespace

class TestCoreStores : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void unusableDatabaseEndsTheStart_data();
    void unusableDatabaseEndsTheStart();
    void damagedSwitchDbEndsTheProgram();
    void restoredDatabasesAreOwnerOnly();
};

void TestCoreStores::cleanup()
{
    Db::setExtraConnectOptions(QLatin1String(Db::SwitchConnection), QString());
    Db::setExtraConnectOptions(QLatin1String(Db::BillConnection), QString());
    closeDataStores();
}

void TestCoreStores::unusableDatabaseEndsTheStart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("readOnly"); // otherwise a page of the file is damaged
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("Bill.db refuses writes") << "Bill.db" << true << int(StartupFailure::F5) << "cannot write";
    QTest::newRow("Switch.db refuses writes") << "Switch.db" << true << int(StartupFailure::F3) << "cannot write";
    QTest::newRow("Switch.db page overwritten") << "Switch.db" << false << int(StartupFailure::F3) << "quick_check";
}

void TestCoreStores::unusableDatabaseEndsTheStart()
{
    QFETCH(QString, file);
    QFETCH(bool, readOnly);
    QFETCH(int, failure);
    QFETCH(QString, reason);

    TestHome home;
    QVERIFY(home.openStores()); // both files exist, in WAL mode, and were fine
    home.closeStores();
    const QString path = home.paths().dataDir() + QLatin1Char('/') + file;
    if (readOnly) {
        // A read-only open stands for a read-only file or mount (file modes do not stop
        // root, who runs the tests).
        const char *connection = file == QLatin1String("Bill.db") ? Db::BillConnection : Db::SwitchConnection;
        Db::setExtraConnectOptions(QLatin1String(connection), QStringLiteral("QSQLITE_OPEN_READONLY"));
    } else {
        damageTable(path, QStringLiteral("SysPara"));
    }
    const QByteArray before = readAll(path);

    QString detail;
    const StartupFailure result = openDataStores(home.paths(), &detail);
    closeDataStores();

    QCOMPARE(int(result), failure);
    QVERIFY2(detail.contains(file) && detail.contains(reason), qPrintable(detail));
    QCOMPARE(readAll(path), before); // not replaced by the template, not changed
}

void TestCoreStores::damagedSwitchDbEndsTheProgram()
{
    TestHome home;
    QVERIFY(home.openStores());
    home.closeStores();
    const QString path = home.paths().switchDb();
    damageTable(path, QStringLiteral("SysPara"));
    const QByteArray damaged = readAll(path);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVAN_TEMPLATE_DIR"), TestHome::templateDir());
    p.setProcessEnvironment(env);
    p.start(kelvanBinary(), {QStringLiteral("--headless"), QStringLiteral("--home"), home.path()});
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), startupFailureExitCode(StartupFailure::F3));
    QVERIFY2(err.contains(startupFailureText(StartupFailure::F3)), qPrintable(err));
    QVERIFY2(err.contains(QLatin1String("Switch.db: quick_check")), qPrintable(err));
    QCOMPARE(readAll(path), damaged);
}

void TestCoreStores::restoredDatabasesAreOwnerOnly()
{
    TestHome home;
    QVERIFY(home.openStores());
    QSqlQuery(Db::billDb()).exec(QStringLiteral("DELETE FROM LastBill")); // makes the -wal file
    const QStringList files = QDir(home.paths().dataDir()).entryList(QDir::Files);
    QVERIFY(files.contains(QStringLiteral("Switch.db")) && files.contains(QStringLiteral("Bill.db")));
    QVERIFY(files.contains(QStringLiteral("Bill.db-wal")));
    for (const QString &name : files) {
        const QFile::Permissions p = QFileInfo(home.paths().dataDir() + QLatin1Char('/') + name).permissions();
        QVERIFY2((p & kOthers) == 0, qPrintable(name));
        QVERIFY(p & QFile::ReadOwner);
        QVERIFY(p & QFile::WriteOwner);
    }
}

QTEST_GUILESS_MAIN(TestCoreStores)
#include "tst_core_stores.moc"
