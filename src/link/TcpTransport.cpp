/*
 * Adapts a QTcpSocket to the Transport interface: open() and a write on a lost connection both go
 * through startConnecting(), bytes written before the socket is connected collect in m_pending and
 * go out in onConnected(), and received bytes pass straight to bytesReceived. The flags m_wanted
 * and m_connected are shared by every path, and close() and startConnecting() clear m_connected
 * before aborting so onDisconnected() stays quiet. All failures go through report(), which lets
 * only the first one through until onConnected() resets m_reported, and which emits it later from
 * the event loop.
 */
#include "link/TcpTransport.h"

#include <QTimer>

#include <utility>

// The host is trimmed, so a host of only spaces counts as empty and every connection attempt then
// reports a connection failure.
TcpTransport::TcpTransport(const QString &host, quint16 port, QObject *parent)
    : Transport(parent), m_host(host.trimmed()), m_port(port)
{
    connect(&m_socket, &QTcpSocket::connected, this, &TcpTransport::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpTransport::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpTransport::onError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TcpTransport::onDisconnected);
}

TcpTransport::~TcpTransport()
{
    // The slots are cut off first because abort() may emit disconnected or errorOccurred, and
    // those must not reach an object that is being destroyed.
    m_socket.disconnect(this);
    m_socket.abort();
}

QString TcpTransport::socketErrorText(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Send: return QStringLiteral("发送失败");
    case ErrorKind::Receive: return QStringLiteral("接收失败");
    case ErrorKind::Connect: return QStringLiteral("远程网络连接失败");
    case ErrorKind::Disconnect: return QStringLiteral("远程网络连接已断开.");
    case ErrorKind::Accept: return QStringLiteral("接受失败");
    case ErrorKind::Other: break;
    }
    // ErrorKind::Other, and any value the switch does not list, gets the generic text.
    return QStringLiteral("不明的Socket错误!");
}

// Example: ConnectionRefusedError while connecting gives Connect, but the same error once
// connected gives Other; RemoteHostClosedError gives Disconnect only if the connection stood.
TcpTransport::ErrorKind TcpTransport::classify(QAbstractSocket::SocketError error, bool connected)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return connected ? ErrorKind::Disconnect : ErrorKind::Connect;
    if (!connected) {
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
        case QAbstractSocket::HostNotFoundError:
        case QAbstractSocket::SocketTimeoutError:
        case QAbstractSocket::NetworkError:
        case QAbstractSocket::SocketAccessError:
        case QAbstractSocket::SocketResourceError:
        case QAbstractSocket::AddressInUseError:
        case QAbstractSocket::SocketAddressNotAvailableError:
        case QAbstractSocket::UnsupportedSocketOperationError:
        case QAbstractSocket::ProxyConnectionRefusedError:
        case QAbstractSocket::ProxyConnectionClosedError:
        case QAbstractSocket::ProxyConnectionTimeoutError:
        case QAbstractSocket::ProxyNotFoundError:
        case QAbstractSocket::ProxyAuthenticationRequiredError:
        case QAbstractSocket::ProxyProtocolError:
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            return ErrorKind::Connect;
        default:
            return ErrorKind::Other;
        }
    }
    switch (error) {
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionClosedError:
        // The connection broke while it stood: what was to come in was lost.
        return ErrorKind::Receive;
    default:
        return ErrorKind::Other;
    }
}

bool TcpTransport::open()
{
    m_wanted = true;
    startConnecting();
    // This is true even for an empty host or port 0, because that failure arrives later through
    // socketError.
    return true;
}

void TcpTransport::startConnecting()
{
    m_connected = false; // replaced on purpose, not lost
    // abort() drops any attempt still in progress, so the new connectToHost() starts from an
    // unconnected socket.
    m_socket.abort();
    // Bytes queued earlier are dropped here; write() appends its own bytes only after this call.
    m_pending.clear();
    if (m_host.isEmpty() || m_port == 0) {
        report(ErrorKind::Connect);
        return;
    }
    m_socket.connectToHost(m_host, m_port);
}

void TcpTransport::close()
{
    m_wanted = false;
    m_connected = false;
    m_pending.clear();
    m_socket.abort();
}

// This is also true while the host is looked up or the socket is closing.
bool TcpTransport::isOpen() const
{
    return m_wanted && m_socket.state() != QAbstractSocket::UnconnectedState;
}

bool TcpTransport::isConnected() const
{
    return m_connected && m_socket.state() == QAbstractSocket::ConnectedState;
}

void TcpTransport::write(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_socket.state() == QAbstractSocket::UnconnectedState) {
        if (!m_wanted || m_host.isEmpty() || m_port == 0) {
            report(ErrorKind::Send);
            return;
        }
        // The connection was lost or never came up: try again; the bytes wait for it.
        startConnecting();
    }
    // Here the socket is looking up the host or connecting, so the bytes queue: two writes of 5
    // and 3 bytes leave 8 in m_pending, sent as one block by onConnected().
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        m_pending += bytes;
        return;
    }
    if (m_socket.write(bytes) < 0)
        report(ErrorKind::Send);
}

void TcpTransport::onConnected()
{
    m_connected = true;
    m_reported = false;
    // connectionMade is emitted before the queued bytes are written.
    Q_EMIT connectionMade();
    const QByteArray pending = std::exchange(m_pending, QByteArray());
    if (!pending.isEmpty() && m_socket.write(pending) < 0)
        report(ErrorKind::Send);
}

void TcpTransport::onReadyRead()
{
    const QByteArray bytes = m_socket.readAll();
    if (!bytes.isEmpty())
        Q_EMIT bytesReceived(bytes);
}

void TcpTransport::onError(QAbstractSocket::SocketError error)
{
    // The flag is read before m_connected is cleared, so classify() and the connectionLost
    // decision see the state at the time of the error; the disconnected signal that may follow
    // then finds the flag false and emits nothing more.
    const bool wasConnected = m_connected;
    const ErrorKind kind = classify(error, wasConnected);
    m_connected = false;
    m_pending.clear(); // meant for a connection that did not come
    report(kind);
    if (wasConnected)
        Q_EMIT connectionLost();
}

void TcpTransport::onDisconnected()
{
    // close() and a new connection attempt clear m_connected first: only a connection
    // that went away by itself is reported here (once, whether the error came first or not).
    if (!m_connected)
        return;
    m_connected = false;
    Q_EMIT connectionLost();
}

void TcpTransport::report(ErrorKind kind)
{
    if (m_reported)
        return;
    m_reported = true;
    // Emitted from the event loop: whoever shows the message may open a modal box, and
    // that must not run inside the socket's own signal or inside the caller's write.
    const QString text = socketErrorText(kind);
    // With this as the context object, the queued call is dropped if the transport is destroyed
    // before the event loop runs it.
    QTimer::singleShot(0, this, [this, text] { Q_EMIT socketError(text); });
}
