#pragma once

#include "SimOutput.h"
#include "SimRandom.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

namespace vivasim {

class PtyPort;
class SimExchange;

// How the simulator is reached and which faults it injects.
struct ServerOptions
{
    quint16 port = 10001;     // loopback TCP port; 0 picks a free one
    bool pty = false;         // also offer a pseudo-terminal
    double garbage = 0;       // probability of junk bytes before a line
    bool split = false;       // lines written in random pieces with small pauses
    int silenceAfterMs = 0;   // stop answering and sending this long after the first client came (0: never)
    int dropAfterMs = 0;      // close each TCP connection this long after it was made (0: never)
    bool verbose = false;     // every line in and out, and every ignored command, on stderr
};

// The transports of the simulator: a loopback TCP server and optionally a pseudo-terminal,
// one client at a time. It cuts the bytes that arrive into lines (ended by CR or LF),
// hands them to the exchange, writes the exchange's messages ended by CR, and injects the
// faults that were asked for.
//
// A second TCP client, while one is connected, is closed at once. A pseudo-terminal has
// no connection to watch: a line that arrives on it starts a session when no TCP client
// is connected and none was running, or when the terminal was quiet for PtyIdleMs (the
// program repeats its handshake every ten seconds while it has the port open).
class SimServer : public QObject, public SimOutput
{
    Q_OBJECT
public:
    static constexpr int PtyIdleMs = 15000;
    static constexpr qint64 WriteBacklogBytes = 16384;
    static constexpr int MaxLineLength = 4096;

    SimServer(SimExchange &exchange, const ServerOptions &options, quint64 seed, QObject *parent = nullptr);
    ~SimServer() override;

    // Listens (and opens the pseudo-terminal when asked); false with the reason otherwise.
    bool start(QString *error);
    quint16 port() const;
    QString ptyPath() const;
    bool hasClient() const { return m_active != Active::None; }
    bool isSilent() const { return m_silent; }
    // Bytes handed to the transports so far (garbage and line ends included).
    qint64 bytesSent() const { return m_bytesSent; }

    // The faults' steps, run by their timers; tests call them directly. Both stop the
    // output between two lines: a line already begun is finished first, since the program
    // would join half a line to the next one it receives and read a message that was
    // never sent. The dropped connection is closed once it has delivered what it holds.
    void silence();
    void dropClient();
    // True while a line has gone out in part (only with split lines).
    bool isLineOpen() const { return m_lineOpen; }

    // Junk put before a line by --garbage: 1-8 printable or control characters, never a
    // line end, never "C" (so junk cannot form or complete a "CC" mark), never XON/XOFF.
    static QByteArray garbage(SimRandom &random);

    // SimOutput
    void sendLine(const QString &line) override;
    bool readyForMore() const override;
    void note(const QString &text) override;

Q_SIGNALS:
    void clientConnected();
    void clientDisconnected();
    // A complete line arrived from the client (also while silent or ignored).
    void lineReceived(const QString &line);

private:
    enum class Active { None, Tcp, Pty };

    void onNewConnection();
    void onTcpData();
    void onTcpGone();
    void onPtyBytes(const QByteArray &bytes);
    void takeLines(QByteArray &pending, bool &overlong, const QByteArray &bytes, Active source);
    void handleLine(const QByteArray &line, Active source);
    void beginSession(Active kind);
    void endSession();
    void writeBytes(const QByteArray &bytes);
    void writeNextPiece();
    void finishLine();
    void transportDrained();
    void log(const QString &text) const;

    SimExchange &m_exchange;
    ServerOptions m_options;
    SimRandom m_random;
    QTcpServer m_server;
    QTcpSocket *m_client = nullptr;
    PtyPort *m_pty = nullptr;
    Active m_active = Active::None;
    QByteArray m_tcpPending;
    QByteArray m_ptyPending;
    bool m_tcpOverlong = false; // the line coming in is too long: dropped up to its end
    bool m_ptyOverlong = false;
    QElapsedTimer m_ptyLastLine;
    QList<QByteArray> m_pieces;
    QTimer m_pieceTimer;
    QTimer m_silenceTimer;
    QTimer m_dropTimer;
    bool m_silent = false;
    bool m_lineOpen = false;
    qint64 m_bytesSent = 0;
};

} // namespace vivasim
