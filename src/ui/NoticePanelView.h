#pragma once

#include <QLabel>

class NoticeBoard;
class NoticeListDialog;

// The notice area of the status bar: the most urgent notice of the board, coloured by its
// level, with the number of further notices behind it; hidden while there is none. A click
// opens the list of every current notice.
class NoticePanelView : public QLabel
{
    Q_OBJECT
public:
    explicit NoticePanelView(NoticeBoard &board, QWidget *parent = nullptr);

    // The list of notices (made on the first click).
    NoticeListDialog *listDialog() const { return m_list; }
    void openList();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void refresh();

    NoticeBoard &m_board;
    NoticeListDialog *m_list = nullptr;
};
