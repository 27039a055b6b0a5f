/*
 * Applies one rule to every path a person picks for output. The path is resolved through its
 * symlinks step by step, checked against the program's own files and folders, then classed by file
 * type. OutputFile calls resolve in open(), then writes through a QSaveFile for a replaced file,
 * or through DescriptorDevice for standard output, a device, a FIFO or a socket. commit() renames
 * or closes; cancel() or destruction drops an uncommitted QSaveFile.
 */
#include "core/OutputTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Symlinks followed before a path counts as a loop (the system's own limit is 40).
constexpr int MaxLinks = 40;

// Each name is joined to the program folder, resolved, and compared regardless of letter case.
const char *const OwnFiles[] = {"ComInit.INI", "Kelvan.ini", "DSP.txt", "kelvan.lock"};
const char *const Executables[] = {"kelvan", "viva-sim"};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString quotedPath(const QString &path)
{
    return QStringLiteral("“") + QDir::toNativeSeparators(path) + QStringLiteral("”");
}

// The resolved target is shown only when it differs from the chosen path made absolute. For
// example, "out.txt" chosen in /tmp that resolves to /tmp/out.txt shows no target.
QString refusalText(const QString &chosen, const QString &resolved, const QString &reason)
{
    QString where = quotedPath(chosen);
    const QString absolute = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    if (!resolved.isEmpty() && resolved != absolute)
        where += QStringLiteral("（指向 ") + QDir::toNativeSeparators(resolved) + QStringLiteral("）");
    return QStringLiteral("不能写入") + where + QStringLiteral("：") + reason;
}

bool samePath(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The added slash keeps siblings out: with folder /p/Data, both /p/Data and /p/Data/x match, but
// /p/Data2 does not.
bool inFolder(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return samePath(path, folder) || path.startsWith(prefix, Qt::CaseInsensitive);
}

// Writes to a descriptor that is not a regular file (a pipe, a device, a socket, standard
// output). SIGPIPE is held back on this thread while writing, so a reader that went away
// fails the write (EPIPE) instead of ending the program.
class DescriptorDevice : public QIODevice
{
public:
    // owned decides whether the descriptor is closed here; standard output is passed unowned, so
    // it stays open.
    DescriptorDevice(int fd, bool owned)
        : m_fd(fd), m_owned(owned)
    {
    }
    ~DescriptorDevice() override { closeDescriptor(); }

    bool isSequential() const override { return true; }

    void close() override
    {
        QIODevice::close();
        closeDescriptor();
    }

    // The result of closing (a device may report a late write error then).
    bool closedCleanly() const { return m_closeError == 0; }
    int closeError() const { return m_closeError; }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        sigset_t pipe;
        sigset_t previous;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The previous mask is saved and restored below, so the block lasts only for this call.
        pthread_sigmask(SIG_BLOCK, &pipe, &previous);
        // A SIGPIPE that was already pending before this write did not come from it, so it is left
        // to be delivered.
        const bool alreadyPending = [&] {
            sigset_t pending;
            sigpending(&pending);
            return sigismember(&pending, SIGPIPE) == 1;
        }();
        qint64 written = 0;
        int error = 0;
        // Loops because write may take fewer bytes than asked; EINTR retries the same remainder.
        while (written < size) {
            const ssize_t n = ::write(m_fd, data + written, size_t(size - written));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    // A descriptor left non-blocking by whoever opened it (standard output).
                    pollfd ready{m_fd, POLLOUT, 0};
                    // Waits with no timeout until the descriptor is writable; a poll failure other
                    // than EINTR ends the loop with poll's error.
                    if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                        continue;
                }
                error = errno;
                break;
            }
            written += n;
        }
        if (error == EPIPE && !alreadyPending) {
            // Take the SIGPIPE this write raised, so it is not delivered once unblocked.
            const timespec none{0, 0};
            // With a zero timeout this takes a pending SIGPIPE if there is one and never waits.
            sigtimedwait(&pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        // On a failure the call returns -1, even when part of the data already went out.
        if (error != 0) {
            setErrorString(systemError(error));
            return -1;
        }
        return written;
    }

private:
    void closeDescriptor()
    {
        // Only an owned descriptor is closed, and an EINTR from close is not counted. m_fd is
        // reset so that close() followed by the destructor closes only once.
        if (m_fd >= 0 && m_owned && ::close(m_fd) != 0 && errno != EINTR)
            m_closeError = errno;
        m_fd = -1;
    }

    int m_fd;
    bool m_owned;
    int m_closeError = 0;
};

// Connects to a listening Unix socket; -1 with errno on failure.
int connectSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the name plus the terminating zero from the zero-initialised address, so
    // a name that fills it exactly is refused.
    if (size_t(name.size()) >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // close may change errno, so the connect error is put back for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

QString OutputTarget::resolvedPath(const QString &path, bool *ok)
{
    if (ok)
        *ok = true;
    // Not QFileInfo::absoluteFilePath(): it would take ".." off lexically, before the link
    // in front of it is followed.
    const QString chosen = QDir::fromNativeSeparators(path);
    // A relative path is joined to the working folder as text; nothing is cleaned yet, because
    // ".." is handled during the walk below.
    const QString absolute = QDir::isAbsolutePath(chosen) ? chosen : QDir::currentPath() + QLatin1Char('/') + chosen;
    // Components still to walk, the next one last; what is walked has no symlink left.
    QStringList pending = absolute.split(QLatin1Char('/'));
    // Reversed so takeLast yields the next component; empty parts from a leading or doubled slash
    // are skipped.
    std::reverse(pending.begin(), pending.end());
    QString walked; // "" is the root
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeLast();
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // walked holds no symlinks, so ".." can drop its last component as text: "/a/b"
            // becomes "/a", and "/a" or the root becomes the root.
            walked = walked.left(qMax<qsizetype>(0, walked.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString next = walked + QLatin1Char('/') + part;
        struct stat st;
        // lstat does not follow the link. A component that does not exist fails lstat and is
        // appended as written, so a dangling link leads to the path it would create.
        if (::lstat(QFile::encodeName(next).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // More than MaxLinks links in one walk counts as a loop; the path reached so far is
            // returned with ok false.
            if (++links > MaxLinks) {
                if (ok)
                    *ok = false;
                return next;
            }
            // Sized from st_size, or 4095 when the file system reports zero, plus one byte.
            QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
            const ssize_t n = ::readlink(QFile::encodeName(next).constData(), target.data(), size_t(target.size()));
            if (n <= 0) {
                walked = next; // vanished or unreadable: taken as it stands
                continue;
            }
            target.truncate(n);
            QStringList parts = QFile::decodeName(target).split(QLatin1Char('/'));
            // An absolute target restarts from the root. A relative one is walked from the link's
            // folder, which walked still holds.
            if (target.startsWith('/'))
                walked.clear();
            std::reverse(parts.begin(), parts.end());
            // The target's parts are walked before the rest of the path. For example, /t/out
            // linking to ../v/x is walked from /t as "..", "v", "x", reaching /v/x.
            pending.append(parts);
            continue;
        }
        walked = next;
    }
    return walked.isEmpty() ? QStringLiteral("/") : walked;
}

namespace {

enum class Own { None, File, Folder, Executable };

// The first match wins, checking named files, then folders, then executables. Each candidate is
// itself resolved, so links on either side compare by where they lead.
Own ownership(const QString &resolved, const ProgramPaths &folder)
{
    const QString home = folder.home();
    for (const char *name : OwnFiles) {
        if (samePath(resolved, OutputTarget::resolvedPath(home + QLatin1Char('/') + QLatin1String(name))))
            return Own::File;
    }
    for (const QString &dir : {folder.dataDir(), folder.groupDir(), folder.reportDir(), folder.templateDir()}) {
        // An empty folder is skipped because resolvedPath would turn it into the working folder
        // and refuse everything there.
        if (!dir.isEmpty() && inFolder(resolved, OutputTarget::resolvedPath(dir)))
            return Own::Folder;
    }
    QStringList executableFolders{home};
    // applicationFilePath and applicationDirPath need an application object; without one, only the
    // program folder is searched for executables.
    if (QCoreApplication::instance()) {
        if (samePath(resolved, OutputTarget::resolvedPath(QCoreApplication::applicationFilePath())))
            return Own::Executable;
        executableFolders.append(QCoreApplication::applicationDirPath());
    }
    for (const QString &dir : executableFolders) {
        for (const char *name : Executables) {
            if (samePath(resolved, OutputTarget::resolvedPath(dir + QLatin1Char('/') + QLatin1String(name))))
                return Own::Executable;
        }
    }
    return Own::None;
}

} // namespace

bool OutputTarget::isProgramFile(const QString &resolved, const ProgramPaths &folder)
{
    return ownership(resolved, folder) != Own::None;
}

OutputTarget OutputTarget::resolve(const OutputRequest &request)
{
    OutputTarget t;
    if (request.standardOutput && request.path == QLatin1String("-")) {
        t.m_kind = Kind::StandardOutput;
        return t;
    }
    if (request.path.isEmpty()) {
        t.m_refusal = QStringLiteral("没有指定文件");
        return t;
    }
    bool ok = true;
    // Every later check and the open itself use this resolved path, not the one typed.
    t.m_path = resolvedPath(request.path, &ok);
    if (!ok) {
        t.m_refusal = refusalText(request.path, QString(), QStringLiteral("符号链接无法解析，请另选一个文件。"));
        return t;
    }
    switch (ownership(t.m_path, request.folder)) {
    case Own::None:
        break;
    case Own::File:
        t.m_refusal = refusalText(request.path, t.m_path, QStringLiteral("这是本程序自己的文件，请另选一个文件。"));
        return t;
    case Own::Folder:
        t.m_refusal = refusalText(request.path, t.m_path, QStringLiteral("这里是本程序自己的文件夹，请另选一个位置。"));
        return t;
    case Own::Executable:
        t.m_refusal = refusalText(request.path, t.m_path, QStringLiteral("这是本程序自己的可执行文件，请另选一个文件。"));
        return t;
    }
    struct stat st;
    // A path that cannot be stat'ed is treated as new, and any real obstacle is left for the open
    // to report.
    if (::stat(QFile::encodeName(t.m_path).constData(), &st) != 0) {
        // A new path (or one the system will refuse with its own reason when it is opened).
        t.m_kind = Kind::Replace;
        return t;
    }
    if (S_ISDIR(st.st_mode)) {
        t.m_refusal = refusalText(request.path, t.m_path, QStringLiteral("这是一个文件夹，请另选一个文件。"));
    } else if (S_ISBLK(st.st_mode)) {
        t.m_refusal = refusalText(request.path, t.m_path, QStringLiteral("这是一个块设备，请另选一个文件。"));
    } else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        t.m_kind = Kind::InPlace;
    } else if (S_ISREG(st.st_mode)) {
        t.m_kind = Kind::Replace;
    } else {
        t.m_refusal = refusalText(request.path, t.m_path, QStringLiteral("这不是普通文件，请另选一个文件。"));
    }
    return t;
}

// ---------------------------------------------------------------------------------------

OutputFile::OutputFile(const OutputRequest &request)
    : m_request(request)
{
}

OutputFile::~OutputFile()
{
    if (m_save)
        m_save->cancelWriting(); // nothing replaced unless committed
}

bool OutputFile::open()
{
    // The rule is applied anew at each open(), so the path is judged as it is now.
    m_target = OutputTarget::resolve(m_request);
    switch (m_target.kind()) {
    case OutputTarget::Kind::Refused:
        m_refused = true;
        m_error = m_target.refusal();
        return false;
    case OutputTarget::Kind::Replace:
        // Built on the resolved path, so the final rename lands on the link's target and the link
        // itself stays.
        m_save = std::make_unique<QSaveFile>(m_target.path());
        if (!m_save->open(QIODevice::WriteOnly)) {
            m_error = m_save->errorString();
            m_save.reset();
            return false;
        }
        m_device = m_save.get();
        return true;
    case OutputTarget::Kind::StandardOutput: {
        // Flushed first so text already buffered by stdio comes out before this output.
        std::fflush(stdout);
        auto device = std::make_unique<DescriptorDevice>(STDOUT_FILENO, false);
        device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        m_stream = std::move(device);
        m_device = m_stream.get();
        return true;
    }
    case OutputTarget::Kind::InPlace:
        break;
    }

    const QByteArray name = QFile::encodeName(m_target.path());
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        m_error = systemError(errno);
        return false;
    }
    int fd = -1;
    // A socket cannot be opened with open(), so it is connected instead.
    if (S_ISSOCK(st.st_mode)) {
        fd = connectSocket(m_target.path());
    } else {
        // Opened without waiting (a serial line's carrier, a FIFO's reader), then writes block
        // as usual. A FIFO may wait for its reader when the request says so.
        const bool wait = S_ISFIFO(st.st_mode) && m_request.waitForReader;
        do {
            // O_NOFOLLOW makes the open fail if a symlink was placed at the resolved path after
            // resolve, instead of following it.
            fd = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | (wait ? 0 : O_NONBLOCK));
        } while (fd < 0 && errno == EINTR);
        // Without waiting, a FIFO with no reader fails with ENXIO and gets its own reason; a
        // device's ENXIO falls through to the system message.
        if (fd < 0 && errno == ENXIO && S_ISFIFO(st.st_mode)) {
            m_error = refusalText(m_request.path, m_target.path(), QStringLiteral("没有程序在读取这个管道。"));
            return false;
        }
        if (fd >= 0) {
            // O_NONBLOCK is cleared so writes block. If F_GETFL fails, the descriptor stays
            // non-blocking and writeData polls instead.
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0)
                ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
    }
    if (fd < 0) {
        m_error = systemError(errno);
        return false;
    }
    // What was opened must still be what the rule let through (not a file put there since).
    struct stat opened;
    // The descriptor is checked rather than the path, so a regular file swapped in after resolve
    // is refused.
    if (::fstat(fd, &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode) || S_ISSOCK(opened.st_mode))) {
        ::close(fd);
        m_error = refusalText(m_request.path, m_target.path(), QStringLiteral("文件在打开时被更换了，请重试。"));
        return false;
    }
    auto device = std::make_unique<DescriptorDevice>(fd, true);
    device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_stream = std::move(device);
    m_device = m_stream.get();
    return true;
}

bool OutputFile::write(const QByteArray &data)
{
    if (!m_device) {
        m_error = QStringLiteral("文件没有打开");
        return false;
    }
    if (m_device->write(data) != data.size()) {
        m_error = m_device->errorString();
        return false;
    }
    return true;
}

bool OutputFile::commit()
{
    if (m_save) {
        const bool ok = m_save->commit();
        if (!ok)
            m_error = m_save->errorString();
        m_save.reset();
        m_device = nullptr;
        return ok;
    }
    // With nothing open, e.g. after a failed open() or a second commit, this returns false and
    // leaves the error as it was.
    if (!m_stream)
        return false;
    // m_stream is only ever set to a DescriptorDevice, in open().
    auto *device = static_cast<DescriptorDevice *>(m_stream.get());
    device->close();
    const bool ok = device->closedCleanly();
    if (!ok)
        m_error = systemError(device->closeError());
    m_stream.reset();
    m_device = nullptr;
    return ok;
}

void OutputFile::cancel()
{
    if (m_save) {
        m_save->cancelWriting();
        m_save.reset();
    }
    // Resetting the stream closes an owned descriptor through its destructor; a close error here
    // goes unreported.
    m_stream.reset();
    m_device = nullptr;
}
