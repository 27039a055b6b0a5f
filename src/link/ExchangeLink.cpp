#include "link/ExchangeLink.h"

#include "link/Frame.h"
#include "link/MonitorMask.h"

#include <QMetaMethod>
#include <QTime>

ExchangeLink::ExchangeLink(QObject *parent)
    : QObject(parent),
      m_supervisor(*this),
      m_sender([this] { return m_supervisor.state(); }),
      m_dispatcher(m_assembler, m_supervisor, *this)
{
    setIntervals(LinkIntervals());
    connect(&m_supervisor, &LinkSupervisor::linkStateChanged, this, &ExchangeLink::linkStateChanged);
    connect(&m_supervisor, &LinkSupervisor::statusTextChanged, this, &ExchangeLink::statusTextChanged);
    connect(&m_supervisor, &LinkSupervisor::linkIndicatorChanged, this, &ExchangeLink::linkIndicatorChanged);
    connect(&m_supervisor, &LinkSupervisor::monitorClearRequested, this, &ExchangeLink::monitorClearRequested);
    connect(&m_supervisor, &LinkSupervisor::clockTick, this, &ExchangeLink::clockTick);
    connect(&m_supervisor, &LinkSupervisor::linkLost, this, &ExchangeLink::linkLost);
    connect(&m_sender, &CommandSender::sendIndicatorChanged, this, &ExchangeLink::sendIndicatorChanged);
    connect(&m_sender, &CommandSender::sendLogLine, this, &ExchangeLink::sendLogLine);
    m_dispatcher.setResumeScheduler([this](std::function<void()> resume) {
        QMetaObject::invokeMethod(this, std::move(resume), Qt::QueuedConnection);
    });
}

ExchangeLink::~ExchangeLink()
{
    // The transport goes first: whatever it still signals must not reach parts that are
    // already destroyed, and the parts hold plain pointers to it.
    if (m_transport)
        m_transport->disconnect(this);
    m_sender.setTransport(nullptr);
    m_supervisor.setConnection(nullptr, 1, QString());
    m_transport.reset();
}

void ExchangeLink::setConnection(std::unique_ptr<Transport> transport, int comNumber, const QString &tcpAddress)
{
    m_sender.setTransport(nullptr);
    m_supervisor.setConnection(nullptr, comNumber, tcpAddress);
    m_dispatcher.connectionReset();
    if (m_transport) {
        // The link on the old transport is gone: not connected until the new one answers.
        // The old transport is destroyed later, so this may be called from one of its signals.
        // As a child it is destroyed with the link at the latest.
        Transport *old = m_transport.release();
        old->disconnect(this);
        old->close();
        old->setParent(this);
        old->deleteLater();
        m_supervisor.setNotConnected();
    }
    m_transport = std::move(transport);
    if (m_transport) {
        connect(m_transport.get(), &Transport::bytesReceived, this, &ExchangeLink::receiveBytes);
        connect(m_transport.get(), &Transport::socketError, this, &ExchangeLink::socketError);
        // A line cut off by a lost connection must not be glued to the first line of the
        // next one: the two halves would make one wrong message (a call record of the wrong
        // length, say, whose serial is then acknowledged).
        connect(m_transport.get(), &Transport::connectionMade, this, [this] {
            m_assembler.dropPending();
            m_dispatcher.connectionReset();
            m_supervisor.connectionMade();
        });
        connect(m_transport.get(), &Transport::connectionLost, this, [this] { m_supervisor.connectionLost(); });
    }
    m_sender.setTransport(m_transport.get());
    m_supervisor.setConnection(m_transport.get(), comNumber, tcpAddress);
}

void ExchangeLink::openLink()
{
    m_supervisor.openLink();
}

void ExchangeLink::shutdown()
{
    m_dispatcher.connectionReset();
    m_sender.clear();
    m_supervisor.shutdown();
}

void ExchangeLink::setCallRecordStore(CallRecordStore *store)
{
    m_dispatcher.setCallRecordStore(store);
}

void ExchangeLink::sendCommand(const QString &command)
{
    m_sender.sendCommand(command);
}

bool ExchangeLink::isLinkUp() const
{
    return m_supervisor.state() == LinkState::Connected;
}

void ExchangeLink::setHandler(int code, MessageHandler handler)
{
    m_dispatcher.setHandler(code, std::move(handler));
}

void ExchangeLink::setDecoder(int code, MessageDecoder decoder)
{
    m_dispatcher.setDecoder(code, std::move(decoder));
}

LinkState ExchangeLink::state() const
{
    return m_supervisor.state();
}

void ExchangeLink::setState(LinkState state)
{
    m_supervisor.setState(state);
}

int ExchangeLink::handshakeCounter() const
{
    return m_supervisor.handshakeCounter();
}

QString ExchangeLink::statusText() const
{
    return m_supervisor.statusText();
}

void ExchangeLink::setBatchEchoReceiver(BatchEchoReceiver *receiver)
{
    m_dispatcher.setBatchEchoReceiver(receiver);
}

void ExchangeLink::requestMonitorClear()
{
    m_supervisor.requestMonitorClear();
}

void ExchangeLink::armResumeReports()
{
    m_supervisor.armResumeReports();
}

void ExchangeLink::setIntervals(const LinkIntervals &intervals)
{
    m_intervals = intervals;
    m_sender.setInterval(intervals.sendMs);
    m_supervisor.setIntervals(intervals);
}

void ExchangeLink::receiveBytes(const QByteArray &bytes)
{
    Q_EMIT receiveIndicatorChanged(true);
    // The monitor's feeds cost a formatted text per line; they are only made while somebody
    // listens. Passwords are masked before anything leaves for the monitor.
    static const QMetaMethod textSignal = QMetaMethod::fromSignal(&ExchangeLink::receivedText);
    static const QMetaMethod logSignal = QMetaMethod::fromSignal(&ExchangeLink::receiveLogLine);
    if (isSignalConnected(textSignal)) {
        // The buffer view keeps only the latest characters: of a long read only the tail
        // goes out, the mask taking up the line it starts in.
        QByteArrayView tail(bytes);
        if (tail.size() > MonitorTextTail) {
            const qsizetype cut = tail.size() - MonitorTextTail;
            qsizetype from = 0;
            for (qsizetype i = cut - 1; i >= 0; --i) {
                if (tail[i] == '\r' || tail[i] == '\n') {
                    m_textMask.reset();
                    from = i + 1;
                    break;
                }
            }
            for (qsizetype i = from; i < cut; ++i)
                m_textMask.feed(QLatin1Char(tail[i]));
            tail = tail.sliced(cut);
        }
        QString text = QString::fromLatin1(tail);
        m_textMask.feed(text);
        Q_EMIT receivedText(text);
    }
    if (isSignalConnected(logSignal)) {
        // The lines of one read share their time stamp; the monitor formats what it shows.
        const int time = QTime::currentTime().msecsSinceStartOfDay();
        m_assembler.feed(bytes, [this, time](const QString &line) { Q_EMIT receiveLogLine(time, MaskPasswords(line)); });
    } else {
        m_assembler.feed(bytes);
    }
    m_dispatcher.dispatchPending();
    Q_EMIT receiveIndicatorChanged(false);
}

void ExchangeLink::connectNotify(const QMetaMethod &signal)
{
    // A monitor that starts listening in the middle of a line: the mask learns where that
    // line began from the characters still waiting to make it.
    if (signal == QMetaMethod::fromSignal(&ExchangeLink::receivedText)) {
        m_textMask.reset();
        for (QChar c : m_assembler.pendingLine())
            m_textMask.feed(c);
    }
    QObject::connectNotify(signal);
}

LinkDropCounts ExchangeLink::dropCounts() const
{
    LinkDropCounts counts = m_dispatcher.dropCounts();
    counts.bytesWithoutLine = m_assembler.droppedBytes();
    return counts;
}

void ExchangeLink::sendTimerTick()
{
    m_sender.sendTimerTick();
}

void ExchangeLink::handshakeRepeatTick()
{
    m_supervisor.handshakeRepeatTick();
}

void ExchangeLink::watchdogExpired()
{
    m_supervisor.watchdogExpired();
}

void ExchangeLink::rxTimerEvent91()
{
    m_supervisor.rxTimerEvent91();
}

void ExchangeLink::clockTimerTick()
{
    m_supervisor.clockTimerTick();
}
