#pragma once

#include "web/WebRoomBoard.h"

class RoomBoardModel;

// The room board for the web view's page "客房状态": the board's snapshot (copied under
// its own lock, so reading it from the web view's worker threads is safe) as rows of text.
class RoomWebBoard : public WebRoomBoard
{
public:
    // The board must outlive the web view's use of this (the program stops the web view
    // before the rooms go).
    explicit RoomWebBoard(const RoomBoardModel *board) : m_board(board) {}

    Board read(QSqlDatabase &switchDb, QSqlDatabase &billDb) const override;

private:
    const RoomBoardModel *m_board;
};
