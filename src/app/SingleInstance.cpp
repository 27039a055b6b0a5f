#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace {

// The folder's canonical path. A folder that does not exist yet (the program creates it
// at start) is named by the canonical path of its nearest existing parent and the rest,
// so that it keeps its name once it exists and two such folders never share one.
QString folderKey(const QString &folder)
{
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    while (!QFileInfo::exists(path)) {
        const QFileInfo info(path);
        const QString parent = info.path();
        if (parent == path)
            break;
        missing.prepend(info.fileName());
        path = parent;
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString base = canonical.isEmpty() ? path : canonical;
    return missing.isEmpty() ? base : QDir::cleanPath(base + QLatin1Char('/') + missing.join(QLatin1Char('/')));
}

// False only when the process surely no longer exists.
bool processMayLive(qint64 pid)
{
#ifdef Q_OS_UNIX
    return pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
#else
    Q_UNUSED(pid);
    return true;
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString &programFolder, const QString &dataFolder, QObject *parent)
    : QObject(parent), m_folder(programFolder),
      m_dataFolder(dataFolder.isEmpty() ? programFolder + QStringLiteral("/Data") : dataFolder)
{
    const QByteArray key = folderKey(programFolder).toUtf8();
    m_name = QStringLiteral("kelvan-")
             + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    m_lockPath = QDir(programFolder).absoluteFilePath(lockFileName());
    m_dataLockPath = QDir(m_dataFolder).absoluteFilePath(lockFileName());
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Lock SingleInstance::tryLock(const QString &path, std::unique_ptr<QLockFile> &lock)
{
    lock = std::make_unique<QLockFile>(path);
    // Only a lock whose process is gone is stale, however long its holder has run.
    lock->setStaleLockTime(0);
    // A path the test seam refuses: a lock file there can still be found held, but none can
    // be made (the one just made for the check goes again).
    const bool refused = m_unwritable.contains(path);
    QLockFile::LockError error = QLockFile::NoError;
    if (lock->tryLock(0)) {
        if (!refused)
            return Lock::Taken;
        lock->unlock();
        error = QLockFile::PermissionError;
    } else {
        error = lock->error();
    }
    if (error == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString app;
        const bool known = lock->getLockInfo(&pid, &host, &app);
        // The lock of a copy that is gone, in a folder where it cannot be taken over
        // (removed): it keeps nobody out, the other lock file decides.
        if (known && host == QSysInfo::machineHostName() && !processMayLive(pid)) {
            m_lockError += (m_lockError.isEmpty() ? QString() : QStringLiteral("; "))
                           + QStringLiteral("cannot take over %1").arg(QDir::toNativeSeparators(path));
            lock.reset();
            return Lock::NotMade;
        }
        if (known)
            m_otherPid = pid;
        lock.reset();
        return Lock::Held;
    }
    m_lockError += (m_lockError.isEmpty() ? QString() : QStringLiteral("; "))
                   + QStringLiteral("cannot make %1 (%2)")
                         .arg(QDir::toNativeSeparators(path),
                              error == QLockFile::PermissionError ? QStringLiteral("permission denied")
                                                                  : QStringLiteral("error %1").arg(int(error)));
    lock.reset();
    return Lock::NotMade;
}

SingleInstance::Claim SingleInstance::claim()
{
    m_lockError.clear();
    m_otherPid = 0;
    // Folders that do not exist yet are made now (the program makes them anyway); where
    // that fails, so does the lock.
    QDir().mkpath(m_dataFolder);
    const Lock folder = tryLock(m_lockPath, m_lock);
    const Lock data = folder == Lock::Held ? Lock::NotMade : tryLock(m_dataLockPath, m_dataLock);
    if (folder == Lock::Held || data == Lock::Held) {
        m_lock.reset();
        m_dataLock.reset();
        askToComeForward();
        return Claim::OtherCopy;
    }
    if (folder == Lock::NotMade && data == Lock::NotMade)
        return Claim::CannotLock;
    listen();
    return Claim::Running;
}

void SingleInstance::askToComeForward() const
{
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500)) {
        probe.write("raise\n");
        probe.waitForBytesWritten(500);
        probe.disconnectFromServer();
    }
}

void SingleInstance::listen()
{
    // This copy holds the lock: a server file of the same name is left by a copy that
    // was killed.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name))
        return; // cannot be brought forward; the lock still guards the folder
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            Q_EMIT activationRequested();
        }
    });
}
