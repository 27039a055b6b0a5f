#pragma once

#include "web/WebServer.h"
#include "web/WebStatus.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

class WebRoomBoard;

// The web view as the program runs it (in AppCore, on the window's thread): the server on a
// thread of its own, started and stopped from here, and the status snapshot it shows.
// Starting waits only for the listen itself; every request is answered on the server's
// thread and its workers, never on the caller's.
class WebService : public QObject
{
    Q_OBJECT
public:
    explicit WebService(QObject *parent = nullptr);
    ~WebService() override;

    // Starts (or restarts) the server with the configuration; the status and room board of
    // this service are filled in. The result says where it listens or why it did not start.
    WebServer::StartResult start(WebServer::Config config);
    void stop();

    bool running() const { return m_server != nullptr; }
    QString url() const { return m_url; }
    QString lastError() const { return m_error; }
    quint16 port() const { return m_port; }

    WebStatus &status() { return m_status; }
    // The rooms feature's board (right 12); applies from the next start.
    void setRoomBoard(std::shared_ptr<const WebRoomBoard> board) { m_rooms = std::move(board); }
    std::shared_ptr<const WebRoomBoard> roomBoard() const { return m_rooms; }

Q_SIGNALS:
    // Started, stopped or refused.
    void stateChanged();

private:
    QThread m_thread;
    QObject *m_anchor = nullptr; // lives on m_thread: the context of calls made there
    WebServer *m_server = nullptr;
    WebStatus m_status;
    std::shared_ptr<const WebRoomBoard> m_rooms;
    QString m_url;
    QString m_error;
    quint16 m_port = 0;
};
