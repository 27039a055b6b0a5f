/*
 * Carries the exchange's messages over a loopback TCP client or, when asked, a pseudo-terminal,
 * with one session at a time, during which the exchange writes through this object. Incoming bytes
 * are cut into lines per transport and passed to the exchange; outgoing lines can be given junk
 * bytes, cut into pieces sent with pauses, held back after a silence time, or ended by a timed
 * drop. readyForMore and transportDrained form the back-pressure loop: when the transport or the
 * piece queue empties, the exchange is asked to pump more output.
 */
#include "SimServer.h"

#include "PtyPort.h"
#include "SimExchange.h"

#include <QTcpSocket>

#include <algorithm>
#include <cstdio>

namespace vivasim {

namespace {
// The stream number for this object's randomness, which gives the junk and the cut points their
// own sequence apart from the other parts' streams.
constexpr quint32 FaultStream = 3;
// Pauses between pieces are drawn from 1 to this many milliseconds.
constexpr int MaxPieceGapMs = 15;
} // namespace

SimServer::SimServer(SimExchange &exchange, const ServerOptions &options, quint64 seed, QObject *parent)
    : QObject(parent), m_exchange(exchange), m_options(options), m_random(seed, FaultStream)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SimServer::onNewConnection);
    m_pieceTimer.setSingleShot(true);
    connect(&m_pieceTimer, &QTimer::timeout, this, &SimServer::writeNextPiece);
    m_silenceTimer.setSingleShot(true);
    connect(&m_silenceTimer, &QTimer::timeout, this, &SimServer::silence);
    m_dropTimer.setSingleShot(true);
    connect(&m_dropTimer, &QTimer::timeout, this, &SimServer::dropClient);
}

SimServer::~SimServer()
{
    // Close the client while this object is still whole: a socket that goes away later,
    // with the server member, would report its disconnection to a half-destroyed object.
    if (m_client) {
        m_client->disconnect(this);
        m_client->abort();
        delete m_client;
        m_client = nullptr;
    }
    m_server.close();
    // Only cleared when it still points here, so an output set by someone else is left in place.
    if (m_exchange.output() == this)
        m_exchange.setOutput(nullptr);
}

// Listens on loopback only; when the pseudo-terminal then cannot be opened, false is returned
// although the TCP listener is already up.
bool SimServer::start(QString *error)
{
    if (!m_server.listen(QHostAddress::LocalHost, m_options.port)) {
        if (error)
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(m_options.port).arg(m_server.errorString());
        return false;
    }
    if (m_options.pty) {
        m_pty = new PtyPort(this);
        if (!m_pty->open(error))
            return false;
        connect(m_pty, &PtyPort::bytesReceived, this, &SimServer::onPtyBytes);
        connect(m_pty, &PtyPort::drained, this, &SimServer::transportDrained);
    }
    return true;
}

// The port actually bound, so after "--port 0" this gives the one the system picked.
quint16 SimServer::port() const
{
    return m_server.serverPort();
}

QString SimServer::ptyPath() const
{
    return m_pty ? m_pty->slavePath() : QString();
}

void SimServer::log(const QString &text) const
{
    if (!m_options.verbose)
        return;
    // Lines from the link may hold anything: control characters are shown escaped, so
    // that escape sequences in them do not reach the terminal.
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Covers C0 controls, CR and LF included, plus DEL and the C1 range, e.g. ESC is shown as
        // "\x1b".
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            shown += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    std::fprintf(stderr, "viva-sim: %s\n", shown.toLocal8Bit().constData());
    std::fflush(stderr);
}

void SimServer::note(const QString &text)
{
    log(text);
}

void SimServer::onNewConnection()
{
    // Drains every waiting connection; any that arrives while a client is held is aborted at once.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_client) {
            log(QStringLiteral("second client refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_client = socket;
        connect(socket, &QTcpSocket::readyRead, this, &SimServer::onTcpData);
        connect(socket, &QTcpSocket::disconnected, this, &SimServer::onTcpGone);
        connect(socket, &QTcpSocket::bytesWritten, this, &SimServer::transportDrained);
        m_tcpPending.clear();
        m_tcpOverlong = false;
        log(QStringLiteral("client connected from %1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()));
        beginSession(Active::Tcp);
        if (m_options.dropAfterMs > 0)
            m_dropTimer.start(m_options.dropAfterMs);
    }
}

void SimServer::beginSession(Active kind)
{
    // Ending the old session first lets the exchange see a close before the new open, e.g. when a
    // pseudo-terminal session gives way to a TCP client.
    if (m_active != Active::None)
        endSession();
    m_active = kind;
    m_pieces.clear();
    m_pieceTimer.stop();
    m_lineOpen = false;
    m_exchange.setOutput(this);
    m_exchange.connectionOpened();
    // Started only once: not while it runs and not after silence, so reconnects never push the
    // silence time back.
    if (m_options.silenceAfterMs > 0 && !m_silent && !m_silenceTimer.isActive())
        m_silenceTimer.start(m_options.silenceAfterMs);
    Q_EMIT clientConnected();
}

void SimServer::endSession()
{
    if (m_active == Active::None)
        return;
    // Still writable when the session is replaced or dropped; a client that is gone takes
    // nothing.
    finishLine();
    m_active = Active::None;
    m_exchange.connectionClosed();
    m_exchange.setOutput(nullptr);
    Q_EMIT clientDisconnected();
}

void SimServer::onTcpGone()
{
    QTcpSocket *socket = qobject_cast<QTcpSocket *>(sender());
    // Ignores any socket that is no longer the current client.
    if (!socket || socket != m_client)
        return;
    log(QStringLiteral("client disconnected"));
    m_dropTimer.stop();
    m_client = nullptr;
    socket->deleteLater();
    if (m_active == Active::Tcp)
        endSession();
}

void SimServer::dropClient()
{
    if (!m_client)
        return;
    log(QStringLiteral("dropping the connection"));
    QTcpSocket *socket = m_client;
    m_dropTimer.stop();
    // The session ends while m_client is still set, so finishLine can still write the tail of an
    // open line to this socket.
    if (m_active == Active::Tcp)
        endSession();
    m_client = nullptr;
    // abort() would throw away what the socket has not yet handed to the system, possibly
    // the end of a line; the socket closes once it has written it, and goes away then.
    socket->disconnect(this);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

void SimServer::silence()
{
    log(QStringLiteral("falling silent"));
    finishLine();
    // Nothing in this file sets it back, so silence lasts for the rest of the run.
    m_silent = true;
}

void SimServer::finishLine()
{
    m_pieceTimer.stop();
    // Writes pieces only until the open line is closed by its CR, then throws the rest away: with
    // "CC1" already out and "6FF\r", "CC2\r" queued, only "6FF\r" is written. With no line open,
    // nothing queued goes out.
    while (m_lineOpen && !m_pieces.isEmpty())
        writeBytes(m_pieces.takeFirst());
    m_pieces.clear();
}

void SimServer::onTcpData()
{
    if (!m_client)
        return;
    takeLines(m_tcpPending, m_tcpOverlong, m_client->readAll(), Active::Tcp);
}

void SimServer::onPtyBytes(const QByteArray &bytes)
{
    takeLines(m_ptyPending, m_ptyOverlong, bytes, Active::Pty);
}

void SimServer::takeLines(QByteArray &pending, bool &overlong, const QByteArray &bytes, Active source)
{
    for (char c : bytes) {
        // CR and LF both end a line, so CRLF yields one line and an empty one that is skipped;
        // lines are passed on untrimmed.
        if (c == '\r' || c == '\n') {
            // The end of an overlong line: what follows is a new line.
            overlong = false;
            if (!pending.trimmed().isEmpty()) {
                const QByteArray line = pending;
                pending.clear();
                handleLine(line, source);
            }
            continue;
        }
        if (overlong)
            continue;
        // A line of exactly MaxLineLength bytes still passes; the next byte before its end drops
        // it, and overlong then swallows bytes until a CR or LF.
        if (pending.size() >= MaxLineLength) {
            // The whole line is dropped, up to its end: its tail is no command either.
            log(QStringLiteral("dropped an overlong line"));
            pending.clear();
            overlong = true;
            continue;
        }
        pending.append(c);
    }
}

void SimServer::handleLine(const QByteArray &line, Active source)
{
    const QString text = QString::fromLatin1(line);
    // Emitted for every line, even those not answered below.
    Q_EMIT lineReceived(text);
    if (m_silent) {
        log(QStringLiteral("<- %1 (silent, not answered)").arg(text));
        return;
    }
    if (source == Active::Pty) {
        if (m_active == Active::Tcp) {
            log(QStringLiteral("<- %1 (pseudo-terminal ignored while a TCP client is connected)").arg(text));
            return;
        }
        // A pseudo-terminal line after PtyIdleMs of quiet starts a fresh session even if one is
        // active, so the exchange sees a new connection.
        if (m_active == Active::None || (m_ptyLastLine.isValid() && m_ptyLastLine.elapsed() >= PtyIdleMs))
            beginSession(Active::Pty);
        m_ptyLastLine.start();
    } else if (m_active != Active::Tcp) {
        return;
    }
    log(QStringLiteral("<- %1").arg(text));
    m_exchange.handleLine(text);
}

QByteArray SimServer::garbage(SimRandom &random)
{
    // XON/XOFF would stop a port that uses software flow control.
    QByteArray junk;
    const int n = random.between(1, 8);
    while (junk.size() < n) {
        // Bytes 1 to 126, so no zero byte; leaving out 'C' means the junk can never form the "CC"
        // that opens a message.
        const char c = char(random.between(1, 126));
        if (c == '\r' || c == '\n' || c == 'C' || c == 0x11 || c == 0x13)
            continue;
        junk.append(c);
    }
    return junk;
}

void SimServer::sendLine(const QString &line)
{
    // Lines sent while silent or with no session are only logged, not queued for later.
    if (m_silent || m_active == Active::None) {
        log(QStringLiteral("-> %1 (not sent)").arg(line));
        return;
    }
    log(QStringLiteral("-> %1").arg(line));
    QByteArray bytes;
    if (m_random.chance(m_options.garbage))
        bytes = garbage(m_random);
    bytes += line.toLatin1();
    bytes += '\r';
    if (!m_options.split) {
        writeBytes(bytes);
        return;
    }
    // Cut into one to four pieces at random points; each goes out on its own.
    const int cuts = m_random.between(0, qMin(3, int(bytes.size()) - 1));
    QList<int> points;
    for (int i = 0; i < cuts; ++i)
        points.append(m_random.between(1, int(bytes.size()) - 1));
    std::sort(points.begin(), points.end());
    int from = 0;
    for (int p : points) {
        if (p > from) {
            m_pieces.append(bytes.mid(from, p - from));
            from = p;
        }
    }
    m_pieces.append(bytes.mid(from));
    // While a pause runs, these pieces wait behind the earlier line's pieces, so lines are never
    // interleaved.
    if (!m_pieceTimer.isActive())
        writeNextPiece();
}

void SimServer::writeNextPiece()
{
    if (m_pieces.isEmpty()) {
        // After the last pause readyForMore can be true again, so the exchange is told to go on.
        transportDrained();
        return;
    }
    writeBytes(m_pieces.takeFirst());
    // Even the last piece is followed by a pause, after which the exchange may go on.
    m_pieceTimer.start(m_random.between(1, MaxPieceGapMs));
}

void SimServer::writeBytes(const QByteArray &bytes)
{
    // Tracks whether the last write left a line unfinished, which finishLine relies on.
    m_lineOpen = !bytes.endsWith('\r');
    if (m_active == Active::Tcp && m_client) {
        m_client->write(bytes);
        m_client->flush();
    } else if (m_active == Active::Pty && m_pty) {
        m_pty->write(bytes);
    } else {
        return;
    }
    m_bytesSent += bytes.size();
}

bool SimServer::readyForMore() const
{
    // Split pieces and their pauses count as a backlog, so call records wait until the current
    // line has gone out whole.
    if (m_silent || m_active == Active::None || !m_pieces.isEmpty() || m_pieceTimer.isActive())
        return false;
    if (m_active == Active::Tcp)
        return m_client && m_client->bytesToWrite() < WriteBacklogBytes;
    return m_pty && m_pty->bytesToWrite() < WriteBacklogBytes;
}

// Called on TCP bytesWritten, on the pseudo-terminal's drained signal and after the last pause of
// split pieces.
void SimServer::transportDrained()
{
    if (readyForMore())
        m_exchange.pump();
}

} // namespace vivasim
