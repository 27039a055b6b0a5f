/*
 * Builds each export-target case for real and, after the export, checks what the export did to it.
 * The constructor first records the bytes of ComInit.INI and the program folder's listing. It then
 * makes the case's path: a new path, a FIFO with its read end already open, a device node, the
 * settings file itself, a symlink to it, or a file in the data folder. When a case cannot be made,
 * skipReason() is set and the test is expected to skip. check() runs after the export. It compares
 * the settings file and folder with the recorded state, expects a refusal for the protected cases,
 * and reads or inspects the written target for the others.
 */
#include "OutputCases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace OutputCases {

namespace {

// This order is the row order of addRows() and the list names() returns. Each string is also the
// key the constructor and check() compare against.
const char *const Names[] = {
    "new file", "fifo", "character device", "ComInit.INI", "ComInit.INI through a symlink", "Data/x.txt",
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as a fixed marker. A settings file that disappears
    // therefore compares unequal to its recorded bytes, unless it was unreadable before too.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool lstatOf(const QString &path, struct stat *st)
{
    // lstat does not follow links, so a symlink reports itself as a link. check() relies on this
    // to see that the symlink is still a link and that ComInit.INI is still a regular file.
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

} // namespace

QStringList names()
{
    QStringList out;
    for (const char *name : Names)
        out.append(QString::fromLatin1(name));
    return out;
}

void addRows()
{
    QTest::addColumn<QString>("target");
    for (const char *name : Names)
        QTest::newRow(name) << QString::fromLatin1(name);
}

Target::Target(const QString &name, const ProgramPaths &home)
    : m_name(name), m_home(home)
{
    // Both are captured before the case is made, so check() sees only what the export changed.
    m_comInitBefore = readFile(m_home.comInit());
    m_homeBefore = QDir(m_home.home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (name == QLatin1String("new file")) {
        m_path = m_dir.filePath(QStringLiteral("export.out"));
    } else if (name == QLatin1String("fifo")) {
        m_path = m_dir.filePath(QStringLiteral("pipe"));
        if (::mkfifo(QFile::encodeName(m_path).constData(), 0600) != 0) {
            m_skip = QStringLiteral("mkfifo: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        // The reader is there before the export starts; room for a whole small export.
        m_readEnd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_readEnd >= 0)
            ::fcntl(m_readEnd, F_SETPIPE_SZ, 1 << 20);
    } else if (name == QLatin1String("character device")) {
        m_path = m_dir.filePath(QStringLiteral("null"));
        // The device number is kept so check() can confirm the node still has the same st_rdev
        // after the export.
        m_device = makedev(1, 3);
        if (::mknod(QFile::encodeName(m_path).constData(), S_IFCHR | 0600, m_device) != 0) {
            m_skip = QStringLiteral("mknod (needs the right to make device nodes): ")
                + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
    } else if (name == QLatin1String("ComInit.INI")) {
        m_path = m_home.comInit();
    } else if (name == QLatin1String("ComInit.INI through a symlink")) {
        m_path = m_dir.filePath(QStringLiteral("settings.txt"));
        // This makes m_path a symlink pointing at the program folder's ComInit.INI.
        if (!QFile::link(m_home.comInit(), m_path))
            m_skip = QStringLiteral("cannot make a symlink");
    } else if (name == QLatin1String("Data/x.txt")) {
        m_path = m_home.dataDir() + QStringLiteral("/x.txt");
    } else {
        // An unknown name sets a skip reason, so the test is skipped rather than run against an
        // empty path.
        m_skip = QStringLiteral("unknown case ") + name;
    }
}

Target::~Target()
{
    // Only the FIFO case opens a read end; in every other case the descriptor stays -1.
    if (m_readEnd >= 0)
        ::close(m_readEnd);
}

bool Target::refusedExpected() const
{
    // The prefix match covers both settings cases, the direct path and the symlink.
    return m_name.startsWith(QLatin1String("ComInit.INI")) || m_name == QLatin1String("Data/x.txt");
}

bool Target::fail(const QString &why)
{
    // The reason is stored with the case name in front. Returning false lets callers write `return
    // fail(...)`.
    m_failure = m_name + QStringLiteral(": ") + why;
    return false;
}

bool Target::check(const QString &shown, const QByteArray &begins)
{
    // Whatever the case, the program's own settings are what they were.
    if (readFile(m_home.comInit()) != m_comInitBefore)
        return fail(QStringLiteral("ComInit.INI was changed"));
    struct stat st;
    if (!lstatOf(m_home.comInit(), &st) || !S_ISREG(st.st_mode))
        return fail(QStringLiteral("ComInit.INI is no longer a regular file"));

    if (refusedExpected()) {
        // A refusal counts only if the shown text contains both refusal phrases.
        if (!shown.contains(QStringLiteral("不能写入")) || !shown.contains(QStringLiteral("本程序自己的")))
            return fail(QStringLiteral("no refusal shown (shown: \"%1\")").arg(shown));
        if (m_name == QLatin1String("Data/x.txt") && QFileInfo::exists(m_path))
            return fail(QStringLiteral("Data/x.txt was created"));
        if (m_name == QLatin1String("ComInit.INI through a symlink")
            && (!lstatOf(m_path, &st) || !S_ISLNK(st.st_mode)))
            return fail(QStringLiteral("the symlink was replaced"));
        // Nothing made in the program folder (no temporary file of a refused export).
        const QStringList now = QDir(m_home.home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (now != m_homeBefore)
            return fail(QStringLiteral("the program folder changed: ") + now.join(QLatin1Char(' ')));
        return true;
    }

    // For the cases that must be written, either phrase in the shown text means the export failed.
    if (shown.contains(QStringLiteral("不能写入")) || shown.contains(QStringLiteral("失败")))
        return fail(QStringLiteral("the export failed: ") + shown);
    if (!lstatOf(m_path, &st))
        return fail(QStringLiteral("nothing was written"));
    if (m_name == QLatin1String("new file")) {
        if (!S_ISREG(st.st_mode))
            return fail(QStringLiteral("not a regular file"));
        m_received = readFile(m_path);
    } else if (m_name == QLatin1String("fifo")) {
        if (!S_ISFIFO(st.st_mode))
            return fail(QStringLiteral("the FIFO was replaced by another kind of file"));
        char buffer[65536];
        for (;;) {
            // The read end is non-blocking, so the loop stops at end of data (0) or when the pipe
            // is empty (-1), instead of waiting for more.
            const ssize_t n = ::read(m_readEnd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_received.append(buffer, n);
        }
    } else if (m_name == QLatin1String("character device")) {
        if (!S_ISCHR(st.st_mode) || st.st_rdev != m_device)
            return fail(QStringLiteral("the device was replaced by another kind of file"));
        return true; // what went into the null device is gone
    }
    // On a mismatch, the message shows the first 16 received bytes in hex next to the expected
    // prefix.
    if (!m_received.startsWith(begins))
        return fail(QStringLiteral("written bytes begin \"%1\", not \"%2\"")
                        .arg(QString::fromLatin1(m_received.left(16).toHex(' ')), QString::fromLatin1(begins.toHex(' '))));
    return true;
}

} // namespace OutputCases
