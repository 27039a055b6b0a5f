#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;
class RoomBoardFilter;
class RoomDesk;

// "客房管理": the room board (one tile per room) with its filter and search, and the
// actions 入住, 退房, 换房 and 历史账单 on the chosen room.
class RoomsPage : public QWidget
{
    Q_OBJECT
public:
    explicit RoomsPage(RoomDesk &desk, QWidget *parent = nullptr);

    QListView *board() const { return m_view; }
    RoomBoardFilter *filter() const { return m_filter; }
    // The chosen room's physical number, -1 when none.
    int currentRoom() const;
    bool selectRoom(int physical);

    void checkIn();
    void checkOut();
    void moveRoom();
    void showHistory();

private:
    RoomDesk &m_desk;
    RoomBoardFilter *m_filter = nullptr;
    QListView *m_view = nullptr;
    QComboBox *m_show = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_checkIn = nullptr;
    QPushButton *m_checkOut = nullptr;
    QPushButton *m_move = nullptr;
    QPushButton *m_history = nullptr;
};
