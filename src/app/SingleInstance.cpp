#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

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

} // namespace

SingleInstance::SingleInstance(const QString &programFolder, QObject *parent)
    : QObject(parent), m_folder(programFolder)
{
    const QByteArray key = folderKey(programFolder).toUtf8();
    m_name = QStringLiteral("kelvan-")
             + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    m_lockPath = QDir(programFolder).absoluteFilePath(lockFileName());
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a lock whose process is gone is stale, however long its holder has run.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            m_lock.reset();
            askToComeForward();
            return false;
        }
        // No lock file can be made here: run unguarded, as without a local socket.
        qWarning("kelvan: cannot make the lock file %s", qPrintable(m_lockPath));
        m_lock.reset();
    }
    listen();
    return true;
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
