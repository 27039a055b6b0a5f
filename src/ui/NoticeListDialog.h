#pragma once

#include <QDialog>
#include <QHash>

#include <functional>

class NoticeBoard;
class QPushButton;
class QTableWidget;

// Every current notice of the board, highest first: since when, what, and the details.
// Follows the board while open. A feature may give its notice an opener (the list behind
// it, such as the writes the exchange has not confirmed): "处理..." or a double-click on the
// notice opens it.
class NoticeListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NoticeListDialog(NoticeBoard &board, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    QPushButton *openButton() const { return m_open; }

    void setOpener(const QString &key, std::function<void()> open);
    // Opens what the notice of this row has behind it; false when it has nothing.
    bool openRow(int row);

private:
    void refresh();
    void updateButton();

    NoticeBoard &m_board;
    QTableWidget *m_table = nullptr;
    QPushButton *m_open = nullptr;
    QStringList m_keys; // by row
    QHash<QString, std::function<void()>> m_openers;
};
