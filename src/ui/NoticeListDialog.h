#pragma once

#include <QDialog>

class NoticeBoard;
class QTableWidget;

// Every current notice of the board, highest first: since when, what, and the details.
// Follows the board while open.
class NoticeListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NoticeListDialog(NoticeBoard &board, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }

private:
    void refresh();

    NoticeBoard &m_board;
    QTableWidget *m_table = nullptr;
};
