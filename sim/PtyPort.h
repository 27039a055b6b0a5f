#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace vivasim {

// A pseudo-terminal that the program opens as its serial port. The simulator keeps the
// master side and also holds the slave side open itself, so that the master never sees a
// hang-up while the program closes and reopens the port. Raw mode, no echo.
class PtyPort : public QObject
{
    Q_OBJECT
public:
    explicit PtyPort(QObject *parent = nullptr);
    ~PtyPort() override;

    // Creates the pseudo-terminal; false, with the reason, when the system refuses.
    bool open(QString *error);
    bool isOpen() const { return m_master >= 0; }
    // The path the program opens, such as /dev/pts/5.
    QString slavePath() const { return m_slavePath; }

    // Writes the bytes, keeping what the terminal cannot take yet for later.
    void write(const QByteArray &bytes);
    // Bytes still waiting to be written.
    qint64 bytesToWrite() const { return m_pendingOut.size(); }

Q_SIGNALS:
    void bytesReceived(const QByteArray &bytes);
    // Everything that had to wait has now been written (not emitted for bytes that
    // went out at once).
    void drained();

private:
    void readAvailable();
    void writePending();
    void writeSome();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_pendingOut;
};

} // namespace vivasim
