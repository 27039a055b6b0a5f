#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Keeps one running copy per program folder. The first copy listens on a local socket
// named after the folder; a second copy finds it, asks it to come forward and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &programFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only copy (it now listens); false when another copy runs and
    // has been asked to come forward.
    bool claim();

    QString serverName() const { return m_name; }

Q_SIGNALS:
    // Another copy was started for the same folder.
    void activationRequested();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};
