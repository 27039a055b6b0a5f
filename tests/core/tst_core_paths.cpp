// The program folder and the template folder: chosen from --home, KELVAN_HOME and
// KELVAN_TEMPLATE_DIR, and otherwise from the executable's surroundings: a build folder
// (templates beside the executable) keeps everything there, an installation (templates in
// ../share/kelvan/empty) uses the user's data folder. Tried on laid-out folders, and with
// the real program started from each layout.

#include "TestHome.h"
#include "core/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

QString kelvanBinary()
{
    const QString dir = qEnvironmentVariable("KELVAN_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/kelvan");
}

void makeDir(const QString &path)
{
    QVERIFY2(QDir().mkpath(path), qPrintable(path));
}

// Lays out root/usr/bin (the executable's folder) with templates beside it ("build"),
// in root/usr/share/kelvan/empty ("installed"), in both places, or nowhere.
void layOut(const QString &root, const QString &layout)
{
    makeDir(root + QStringLiteral("/usr/bin"));
    if (layout == QLatin1String("build") || layout == QLatin1String("both"))
        makeDir(root + QStringLiteral("/usr/bin/empty"));
    if (layout == QLatin1String("installed") || layout == QLatin1String("both"))
        makeDir(root + QStringLiteral("/usr/share/kelvan/empty"));
    if (layout == QLatin1String("share is a file")) {
        makeDir(root + QStringLiteral("/usr/share/kelvan"));
        QFile f(root + QStringLiteral("/usr/share/kelvan/empty"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

// Puts the real program into folder: a hard link where the file system allows it (the
// program is large), a copy otherwise. A symbolic link would not do: the program finds its
// folder through the link.
bool placeProgram(const QString &folder)
{
    const QString target = folder + QStringLiteral("/kelvan");
    if (::link(QFile::encodeName(kelvanBinary()).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    return QFile::copy(kelvanBinary(), target);
}

void copyTemplates(const QString &folder)
{
    makeDir(folder);
    for (const QString &name : {QStringLiteral("ComInit.INI"), QStringLiteral("Switch.db"), QStringLiteral("Bill.db")})
        QVERIFY(QFile::copy(TestHome::templateDir() + QLatin1Char('/') + name, folder + QLatin1Char('/') + name));
}

} // namespace

class TestPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chosenFolders_data();
    void chosenFolders();
    void programStartsInItsLayout_data();
    void programStartsInItsLayout();
};

void TestPaths::chosenFolders_data()
{
    // In the folder names: <exe> the executable's folder root/usr/bin, <root> the
    // temporary root, <data> the user's data folder.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("envHome");
    QTest::addColumn<QString>("envTemplates");
    QTest::addColumn<QString>("wantHome");
    QTest::addColumn<QString>("wantTemplates");
    QTest::addColumn<bool>("installed");

    QTest::newRow("build folder") << "build" << "" << "" << "" << "<exe>" << "<exe>/empty" << false;
    QTest::newRow("installed") << "installed" << "" << "" << "" << "<data>/Kelvan" << "<root>/usr/share/kelvan/empty"
                               << true;
    QTest::newRow("templates in both places: build") << "both" << "" << "" << "" << "<exe>" << "<exe>/empty" << false;
    QTest::newRow("no templates anywhere: build") << "none" << "" << "" << "" << "<exe>" << "<exe>/empty" << false;
    QTest::newRow("share/kelvan/empty is a file: build")
        << "share is a file" << "" << "" << "" << "<exe>" << "<exe>/empty" << false;
    QTest::newRow("installed, --home") << "installed" << "<root>/site" << "" << "" << "<root>/site"
                                       << "<root>/usr/share/kelvan/empty" << true;
    QTest::newRow("installed, KELVAN_HOME") << "installed" << "" << "<root>/env" << "" << "<root>/env"
                                            << "<root>/usr/share/kelvan/empty" << true;
    QTest::newRow("installed, --home before KELVAN_HOME")
        << "installed" << "<root>/site" << "<root>/env" << "" << "<root>/site" << "<root>/usr/share/kelvan/empty" << true;
    QTest::newRow("build folder, KELVAN_HOME") << "build" << "" << "<root>/env" << "" << "<root>/env" << "<exe>/empty"
                                               << false;
    QTest::newRow("installed, KELVAN_TEMPLATE_DIR") << "installed" << "" << "" << "<root>/tpl" << "<data>/Kelvan"
                                                    << "<root>/tpl" << true;
    QTest::newRow("build folder, KELVAN_TEMPLATE_DIR") << "build" << "" << "" << "<root>/tpl" << "<exe>" << "<root>/tpl"
                                                       << false;
    QTest::newRow("installed, relative --home")
        << "installed" << "site" << "" << "" << "<cwd>/site" << "<root>/usr/share/kelvan/empty" << true;
}

void TestPaths::chosenFolders()
{
    QFETCH(QString, layout);
    QFETCH(QString, home);
    QFETCH(QString, envHome);
    QFETCH(QString, envTemplates);
    QFETCH(QString, wantHome);
    QFETCH(QString, wantTemplates);
    QFETCH(bool, installed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    layOut(root, layout);
    const auto expand = [&](QString s) {
        s.replace(QStringLiteral("<exe>"), root + QStringLiteral("/usr/bin"));
        s.replace(QStringLiteral("<data>"), root + QStringLiteral("/xdg"));
        s.replace(QStringLiteral("<root>"), root);
        s.replace(QStringLiteral("<cwd>"), QDir::currentPath());
        return s;
    };

    ProgramPaths::Inputs in;
    in.home = expand(home);
    in.envHome = expand(envHome);
    in.envTemplateDir = expand(envTemplates);
    in.executableDir = root + QStringLiteral("/usr/bin");
    in.userDataDir = root + QStringLiteral("/xdg");
    const ProgramPaths paths = ProgramPaths::resolve(in);
    QCOMPARE(paths.home(), expand(wantHome));
    QCOMPARE(paths.templateDir(), expand(wantTemplates));
    QCOMPARE(ProgramPaths::installedLayout(in.executableDir), installed);
    QCOMPARE(paths.dataDir(), expand(wantHome) + QStringLiteral("/Data"));
}

void TestPaths::programStartsInItsLayout_data()
{
    // The real program, placed as a build folder or an installation places it, started
    // without --home: where its first start puts the program folder.
    QTest::addColumn<QString>("programDir");    // below the root
    QTest::addColumn<QString>("templateDir");   // below the root
    QTest::addColumn<QString>("xdgDataHome");   // below the root; empty: not set
    QTest::addColumn<QString>("wantHome");      // below the root

    QTest::newRow("installed") << "usr/bin" << "usr/share/kelvan/empty" << "" << "user/.local/share/Kelvan";
    QTest::newRow("installed, XDG_DATA_HOME") << "usr/bin" << "usr/share/kelvan/empty" << "xdg" << "xdg/Kelvan";
    QTest::newRow("build folder") << "build/bin" << "build/bin/empty" << "" << "build/bin";
}

void TestPaths::programStartsInItsLayout()
{
    QFETCH(QString, programDir);
    QFETCH(QString, templateDir);
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, wantHome);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath() + QLatin1Char('/');
    makeDir(root + programDir);
    QVERIFY(placeProgram(root + programDir));
    copyTemplates(root + templateDir);
    makeDir(root + QStringLiteral("user"));
    // The link needs no exchange here: a TCP address nobody answers on is enough.
    QFile ini(root + templateDir + QStringLiteral("/ComInit.INI"));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[ConnectMode]\nMode=1\n\n[TCP]\nIPADD=127.0.0.1\nPort=9\n");
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"KELVAN_HOME", "KELVAN_TEMPLATE_DIR", "XDG_DATA_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("user"));
    if (!xdgDataHome.isEmpty())
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + xdgDataHome);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(root);
    p.start(root + programDir + QStringLiteral("/kelvan"), {QStringLiteral("--headless")});
    QVERIFY(p.waitForStarted());
    QString err;
    const QString running = QStringLiteral("running headless in ") + root + wantHome + QLatin1Char('\n');
    QTRY_VERIFY2_WITH_TIMEOUT((err += QString::fromUtf8(p.readAllStandardError())).contains(running),
                              qPrintable(err), 30000);
    // The folder was made before the lock was taken, so even the first start is guarded.
    QVERIFY(QFileInfo::exists(root + wantHome + QStringLiteral("/kelvan.lock")));
    p.terminate();
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    // The first start filled the folder from the templates.
    for (const QString &name : {QStringLiteral("ComInit.INI"), QStringLiteral("Data/Switch.db"), QStringLiteral("Data/Bill.db")})
        QVERIFY2(QFileInfo(root + wantHome + QLatin1Char('/') + name).size() > 0, qPrintable(name));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_core_paths.moc"
