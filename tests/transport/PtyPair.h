#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Two connected pseudo-terminals made by socat, for tests over a real serial device:
// what is written to one end comes out of the other. socat is started by start() and
// stopped by the destructor.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();

    // Starts socat and waits until both ends exist. False (with the reason in error())
    // when socat is missing or does not come up.
    bool start();
    QString endA() const { return m_dir.filePath(QStringLiteral("a")); }
    QString endB() const { return m_dir.filePath(QStringLiteral("b")); }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_error;
};
