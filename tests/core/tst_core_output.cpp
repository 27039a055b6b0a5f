// Where a file the program writes for a person may go (OutputTarget), how it is written
// there (OutputFile), and the CSV fields every export writes (Csv).

#include "TestHome.h"

#include "core/CsvText.h"
#include "core/OutputTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// QTest table columns need a registered metatype, so without this line addColumn and QFETCH could
// not carry Kind.
Q_DECLARE_METATYPE(OutputTarget::Kind)

namespace {

// The mode is ORed with 0600 so the owner can read and write the node. It returns false when mknod
// fails, for instance without the right to make device nodes, and rule() turns that into a skip.
bool makeNode(const QString &path, mode_t mode, dev_t device)
{
    return ::mknod(QFile::encodeName(path).constData(), mode | 0600, device) == 0;
}

// lstat reports a symlink as S_IFLNK instead of the type of its target. It gives 0 for a path that
// does not exist, which no real type equals.
mode_t typeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// It returns an empty array both for an empty file and for one that cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// It returns true only when the open succeeds and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// init gives each test function a fresh program folder and a fresh outside folder, and cleanup
// drops both, so nodes and links made by one row never reach the next.
class TestCoreOutput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void rule_data();
    void rule();
    void onlyTheProgramsOwnFiles();
    void fifoAndSocketAreWrittenInPlace();
    void fifoWithoutReader();
    void readerThatLeavesFailsTheWrite();
    void replaceIsWholeOrNothing();
    void csvFields_data();
    void csvFields();
    void csvRoundTrip();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_outside; // a folder a person may write to
};

void TestCoreOutput::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    m_outside = std::make_unique<QTemporaryDir>();
    QVERIFY(m_outside->isValid());
}

void TestCoreOutput::cleanup()
{
    m_outside.reset();
    m_home.reset();
}

// The make column is a list of steps separated by newlines, each of the form "what path [target]",
// carried out before resolving. The rows show that program-owned names are matched in any case and
// whether or not the file exists yet. Paths under Data, group, report and the template folder are
// refused as folder contents, and block devices and directories are refused. FIFOs, sockets and
// character devices are written in place, while regular files and new paths are replaced.
void TestCoreOutput::rule_data()
{
    QTest::addColumn<QString>("make");   // what to make, see rule()
    QTest::addColumn<QString>("chosen"); // the path, "H/" in the program folder, "O/" outside
    QTest::addColumn<bool>("standardOutput");
    QTest::addColumn<OutputTarget::Kind>("kind");
    QTest::addColumn<QString>("because"); // part of the refusal

    using K = OutputTarget::Kind;
    const QString ownFile = QStringLiteral("本程序自己的文件，");
    const QString ownFolder = QStringLiteral("本程序自己的文件夹");
    const QString executable = QStringLiteral("本程序自己的可执行文件");
    QTest::newRow("new path") << "" << "O/new.csv" << false << K::Replace << "";
    QTest::newRow("existing file") << "file O/old.csv" << "O/old.csv" << false << K::Replace << "";
    QTest::newRow("fifo") << "fifo O/pipe" << "O/pipe" << false << K::InPlace << "";
    QTest::newRow("socket") << "socket O/sock" << "O/sock" << false << K::InPlace << "";
    QTest::newRow("character device") << "chr O/null" << "O/null" << false << K::InPlace << "";
    QTest::newRow("block device") << "blk O/disk" << "O/disk" << false << K::Refused << "块设备";
    QTest::newRow("directory") << "" << "O" << false << K::Refused << "文件夹";
    QTest::newRow("the program folder") << "" << "H" << false << K::Refused << "文件夹";
    QTest::newRow("ComInit.INI") << "" << "H/ComInit.INI" << false << K::Refused << ownFile;
    QTest::newRow("ComInit.INI in other letters") << "" << "H/comINIT.ini" << false << K::Refused << ownFile;
    QTest::newRow("Kelvan.ini") << "" << "H/kelvan.INI" << false << K::Refused << ownFile;
    QTest::newRow("DSP.txt, not there yet") << "" << "H/DSP.txt" << false << K::Refused << ownFile;
    QTest::newRow("kelvan.lock") << "" << "H/kelvan.lock" << false << K::Refused << ownFile;
    QTest::newRow("Data/x.txt") << "" << "H/Data/x.txt" << false << K::Refused << ownFolder;
    QTest::newRow("DATA/bill.DB") << "" << "H/DATA/bill.DB" << false << K::Refused << ownFolder;
    QTest::newRow("Data/Bill.db-wal") << "" << "H/Data/Bill.db-wal" << false << K::Refused << ownFolder;
    QTest::newRow("in a data folder not made yet") << "" << "H/Data/new/x.txt" << false << K::Refused << ownFolder;
    QTest::newRow("group/preset.txt") << "" << "H/group/p.txt" << false << K::Refused << ownFolder;
    QTest::newRow("report/") << "" << "H/report/r.txt" << false << K::Refused << ownFolder;
    QTest::newRow("the template folder") << "" << "T/Switch.db" << false << K::Refused << ownFolder;
    // Links are followed to their end. A single link is refused with text naming where it points,
    // a chain is judged by its last target, a dangling link by where it would lead, and a loop
    // gets its own refusal.
    QTest::newRow("a symlink to ComInit.INI") << "link O/l.txt H/ComInit.INI" << "O/l.txt" << false << K::Refused
                                              << QStringLiteral("（指向 ");
    QTest::newRow("a chain of symlinks") << "link O/a O/b\nlink O/b H/ComInit.INI" << "O/a" << false << K::Refused
                                         << ownFile;
    QTest::newRow("a dangling symlink into Data") << "link O/l.txt H/Data/new.txt" << "O/l.txt" << false
                                                  << K::Refused << ownFolder;
    QTest::newRow("a symlinked folder") << "link O/alias H" << "O/alias/ComInit.INI" << false << K::Refused << ownFile;
    // The link is followed before "..": O/deep/ln/.. is the program folder, not O/deep.
    QTest::newRow("a link before ..") << "dir O/deep\nlink O/deep/ln H/Data" << "O/deep/ln/../ComInit.INI" << false
                                      << K::Refused << ownFile;
    QTest::newRow("a symlink loop") << "link O/x O/y\nlink O/y O/x" << "O/x" << false << K::Refused
                                    << QStringLiteral("无法解析");
    QTest::newRow("a symlink to a file outside") << "file O/t.csv\nlink O/l.csv O/t.csv" << "O/l.csv" << false
                                                 << K::Replace << "";
    // The running executable, a file named kelvan beside it, and VIVA-SIM in the program folder
    // are all refused as executables.
    QTest::newRow("the running program") << "" << "E" << false << K::Refused << executable;
    QTest::newRow("kelvan beside it") << "" << "B/kelvan" << false << K::Refused << executable;
    QTest::newRow("viva-sim in the program folder") << "" << "H/VIVA-SIM" << false << K::Refused << executable;
    // "-" means standard output only when the request asks for it. Otherwise it is an ordinary
    // relative file name and is replaced.
    QTest::newRow("- as standard output") << "" << "-" << true << K::StandardOutput << "";
    QTest::newRow("- as a file") << "" << "-" << false << K::Replace << "";
}

void TestCoreOutput::rule()
{
    QFETCH(QString, make);
    QFETCH(QString, chosen);
    QFETCH(bool, standardOutput);
    QFETCH(OutputTarget::Kind, kind);
    QFETCH(QString, because);

    const QString home = m_home->path();
    const QString outside = m_outside->path();
    // mid(1) keeps the slash after the prefix, so "H/ComInit.INI" becomes home + "/ComInit.INI"
    // and a bare "H" becomes home itself. Anything with no known prefix is used as written.
    const auto place = [&](QString p) {
        if (p == QLatin1String("E"))
            return QCoreApplication::applicationFilePath();
        if (p == QLatin1String("H") || p.startsWith(QLatin1String("H/")))
            return home + p.mid(1);
        if (p == QLatin1String("O") || p.startsWith(QLatin1String("O/")))
            return outside + p.mid(1);
        if (p.startsWith(QLatin1String("T/")))
            return m_home->paths().templateDir() + p.mid(1);
        if (p.startsWith(QLatin1String("B/")))
            return QCoreApplication::applicationDirPath() + p.mid(1);
        return p;
    };
    // The server is declared outside the loop so the socket keeps listening until after resolve()
    // has looked at it.
    QLocalServer server;
    for (const QString &step : make.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Words are split on single spaces, so the paths in the table must not contain blanks.
        const QStringList w = step.split(QLatin1Char(' '));
        const QString what = w.at(0);
        const QString path = place(w.at(1));
        if (what == QLatin1String("file")) {
            QVERIFY(writeFile(path, "old"));
        } else if (what == QLatin1String("dir")) {
            QVERIFY(QDir().mkpath(path));
        } else if (what == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what == QLatin1String("socket")) {
            QVERIFY(server.listen(path));
        } else if (what == QLatin1String("chr") || what == QLatin1String("blk")) {
            // Numbers of the null device and a loop device; nodes in a temporary folder, never
            // opened by this test.
            const bool chr = what == QLatin1String("chr");
            // When mknod fails the row is skipped rather than failed.
            if (!makeNode(path, chr ? S_IFCHR : S_IFBLK, chr ? makedev(1, 3) : makedev(7, 0)))
                QSKIP("mknod needs the right to make device nodes");
        } else if (what == QLatin1String("link")) {
            // QFile::link takes the target first, so "link O/l.txt H/ComInit.INI" makes O/l.txt
            // point at ComInit.INI. The target does not have to exist, which the dangling-link row
            // relies on.
            QVERIFY(QFile::link(place(w.at(2)), path));
        }
    }

    OutputRequest request(place(chosen));
    request.standardOutput = standardOutput;
    const OutputTarget t = OutputTarget::resolve(request);
    QCOMPARE(t.kind(), kind);
    if (kind == OutputTarget::Kind::Refused) {
        // Every refusal must start with the same prefix and contain the row's because text. The
        // rows that expect Replace, InPlace or StandardOutput leave because empty.
        QVERIFY2(t.refusal().startsWith(QStringLiteral("不能写入“")), qPrintable(t.refusal()));
        QVERIFY2(t.refusal().contains(because), qPrintable(t.refusal()));
        // The rule itself writes nothing: a refused export leaves the folder as it was.
        OutputFile file(request);
        // An OutputFile built from the refused request must fail to open, say it was refused, and
        // give the same text that resolve() gave.
        QVERIFY(!file.open());
        QVERIFY(file.refused());
        QCOMPARE(file.errorString(), t.refusal());
    } else {
        QVERIFY(t.refusal().isEmpty());
    }
    // A symlink resolves to where it leads.
    if (chosen == QLatin1String("O/l.csv"))
        QCOMPARE(t.path(), QFileInfo(outside + QStringLiteral("/t.csv")).canonicalFilePath());
    // After every row, ComInit.INI must still have content and still be a regular file, which
    // shows that no link or node made for the row disturbed it.
    QCOMPARE(readFile(m_home->paths().comInit()).isEmpty(), false);
    QCOMPARE(typeOf(m_home->paths().comInit()), mode_t(S_IFREG));
}

// Protection goes by exact names: "ComInit.INI.bak" and "Database/x.txt" are allowed even though
// their names start like protected ones.
void TestCoreOutput::onlyTheProgramsOwnFiles()
{
    // Files beside the program's own in its folder are a person's to write.
    OutputRequest request(m_home->path() + QStringLiteral("/today.csv"));
    QCOMPARE(OutputTarget::resolve(request).kind(), OutputTarget::Kind::Replace);
    request.path = m_home->path() + QStringLiteral("/ComInit.INI.bak");
    QCOMPARE(OutputTarget::resolve(request).kind(), OutputTarget::Kind::Replace);
    request.path = m_home->path() + QStringLiteral("/Database/x.txt");
    QCOMPARE(OutputTarget::resolve(request).kind(), OutputTarget::Kind::Replace);
    // The folder of the request counts, not the one this process opened.
    TestHome other;
    request.path = m_home->paths().comInit();
    request.folder = other.paths();
    QCOMPARE(OutputTarget::resolve(request).kind(), OutputTarget::Kind::Replace);
}

// The reader is opened non-blocking before OutputFile opens the pipe, so the write end finds a
// reader. The 17 bytes checked below are "through the pipe" plus the newline.
void TestCoreOutput::fifoAndSocketAreWrittenInPlace()
{
    // A FIFO with its reader: the bytes go through, the FIFO stays.
    const QString pipe = m_outside->filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    {
        OutputFile file(pipe);
        QVERIFY2(file.open(), qPrintable(file.errorString()));
        QCOMPARE(file.target().kind(), OutputTarget::Kind::InPlace);
        QVERIFY(file.write("through the pipe\n"));
        QVERIFY(file.commit());
    }
    // The buffer is zero-filled, so QByteArray(buffer) stops right after the 17 bytes that were
    // read.
    char buffer[64] = {};
    QCOMPARE(int(::read(reader, buffer, sizeof buffer)), 17);
    QCOMPARE(QByteArray(buffer), QByteArray("through the pipe\n"));
    ::close(reader);
    QCOMPARE(typeOf(pipe), mode_t(S_IFIFO));

    // A listening socket: connected to and written.
    const QString socketPath = m_outside->filePath(QStringLiteral("sock"));
    QLocalServer server;
    QVERIFY(server.listen(socketPath));
    OutputFile file(socketPath);
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    QVERIFY(file.write("to the socket"));
    QVERIFY(file.commit());
    // The connection was made during open(), so it is waiting to be accepted here even though
    // commit() has already returned.
    QVERIFY(server.waitForNewConnection(10000));
    QLocalSocket *peer = server.nextPendingConnection();
    QVERIFY(peer);
    QByteArray got;
    // The data may arrive in pieces, so each retry appends to got until the whole text is there or
    // 10 s pass.
    QTRY_VERIFY_WITH_TIMEOUT((got += peer->readAll()) == "to the socket", 10000);
    QCOMPARE(typeOf(socketPath), mode_t(S_IFSOCK));
}

// No reader is opened here, so open() has to fail at once with text naming the missing reader
// instead of blocking.
void TestCoreOutput::fifoWithoutReader()
{
    // A window does not hang on a pipe nobody reads: the export fails at once, and the FIFO
    // stays a FIFO.
    const QString pipe = m_outside->filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    OutputFile file(pipe);
    QVERIFY(!file.open());
    QVERIFY2(file.errorString().contains(QStringLiteral("没有程序在读取这个管道")), qPrintable(file.errorString()));
    QCOMPARE(typeOf(pipe), mode_t(S_IFIFO));
}

void TestCoreOutput::readerThatLeavesFailsTheWrite()
{
    // The reader goes away: the write fails with the system's reason and this process lives
    // on (no SIGPIPE).
    const QString pipe = m_outside->filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    OutputFile file(pipe);
    QVERIFY(file.open());
    ::close(reader);
    // The write end was opened while the reader existed. Writing 4096 bytes after the reader has
    // closed gets the system's broken-pipe error.
    QVERIFY(!file.write(QByteArray(4096, 'x')));
    QVERIFY(!file.errorString().isEmpty());
    // A SIGPIPE held back by a signal mask would be listed as pending here and would strike once
    // unblocked, so the test requires that none is pending.
    sigset_t pending;
    sigpending(&pending);
    QVERIFY(!sigismember(&pending, SIGPIPE));
}

// Neither cancel() nor dropping the file without commit() may touch the old content.
void TestCoreOutput::replaceIsWholeOrNothing()
{
    const QString path = m_outside->filePath(QStringLiteral("report.csv"));
    QVERIFY(writeFile(path, "old"));
    {
        OutputFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("half"));
        file.cancel();
    }
    QCOMPARE(readFile(path), QByteArray("old"));
    {
        OutputFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("half"));
        // Dropped without commit: nothing replaced.
    }
    QCOMPARE(readFile(path), QByteArray("old"));
    // Through a symlink the file it leads to is replaced; the link stays a link.
    const QString link = m_outside->filePath(QStringLiteral("latest.csv"));
    QVERIFY(QFile::link(path, link));
    OutputFile file(link);
    QVERIFY(file.open());
    QVERIFY(file.write("new"));
    QVERIFY(file.commit());
    QCOMPARE(readFile(path), QByteArray("new"));
    QCOMPARE(typeOf(link), mode_t(S_IFLNK));
    // Only report.csv and the link are allowed in the folder, counting hidden and system entries,
    // so no temporary file may be left behind.
    QCOMPARE(QDir(m_outside->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

// A text cell that starts with =, +, -, @, a tab, a CR or an apostrophe gets a leading apostrophe.
// A cell that holds a comma, a quote or a CR, or has blanks at its ends, is wrapped in quotes with
// inner quotes doubled. A number cell keeps its sign only when the rest is a number, otherwise it
// is guarded like text.
void TestCoreOutput::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("field");

    QTest::newRow("plain text") << "市话" << false << "市话";
    // The apostrophe is added before quoting, so the quotes wrap "'=..." and the inner quotes are
    // doubled.
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")" << false << "\"'=HYPERLINK(\"\"http://x\"\")\"";
    QTest::newRow("plus") << "+86 mobile" << false << "'+86 mobile";
    QTest::newRow("minus") << "-2+3" << false << "'-2+3";
    QTest::newRow("at") << "@SUM(A1)" << false << "'@SUM(A1)";
    QTest::newRow("tab") << "\tcmd" << false << "'\tcmd";
    QTest::newRow("carriage return") << "\r=1" << false << "\"'\r=1\"";
    QTest::newRow("an apostrophe of its own") << "'quoted" << false << "''quoted";
    QTest::newRow("equals later") << "a=b" << false << "a=b";
    QTest::newRow("a negative number in a text column") << "-5" << false << "'-5";
    QTest::newRow("negative amount") << "-450.00" << true << "-450.00";
    QTest::newRow("signed whole number") << "+12" << true << "+12";
    QTest::newRow("not a number in a number column") << "-1+1" << true << "'-1+1";
    QTest::newRow("a mark in a number column") << "→" << true << "→";
    QTest::newRow("comma") << "a,b" << false << "\"a,b\"";
    QTest::newRow("blanks at the ends") << " a " << false << "\" a \"";
    QTest::newRow("empty") << "" << false << "";
}

void TestCoreOutput::csvFields()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(QString, field);
    QCOMPARE(Csv::field(text, number ? Csv::Cell::Number : Csv::Cell::Text), field);
}

// Outer quotes are removed and doubled quotes undone by hand, then unguarded() must remove exactly
// the apostrophe that field() added. This includes texts that already start with one, such as
// "'=1", which is written as "''=1".
void TestCoreOutput::csvRoundTrip()
{
    // Whatever a text cell holds, reading back what was written gives it again.
    for (const QString &text : {QStringLiteral("=1"), QStringLiteral("'=1"), QStringLiteral("''"), QStringLiteral("'"),
                                QStringLiteral("+"), QStringLiteral("@"), QStringLiteral("-x"), QStringLiteral("\t"),
                                QStringLiteral("a'"), QStringLiteral("'a"), QStringLiteral("plain")}) {
        QString written = Csv::field(text);
        if (written.startsWith(QLatin1Char('"')))
            written = written.mid(1, written.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        QCOMPARE(Csv::unguarded(written), text);
    }
    // Only two cell types are given for three fields. The third field, "x", needs no guard either
    // way, and the line ends with CR LF.
    QCOMPARE(Csv::line({QStringLiteral("=a"), QStringLiteral("-1.50"), QStringLiteral("x")},
                       {Csv::Cell::Text, Csv::Cell::Number}),
             QStringLiteral("'=a,-1.50,x\r\n"));
}

QTEST_GUILESS_MAIN(TestCoreOutput)
#include "tst_core_output.moc"
