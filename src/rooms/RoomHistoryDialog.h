#pragma once

#include <QDialog>

class QDateEdit;
class QCheckBox;
class QLineEdit;
class QTableWidget;
class RoomDesk;

// "历史账单": past stays by room, guest or date; a stay's bill printed again as it was.
class RoomHistoryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RoomHistoryDialog(RoomDesk &desk, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    QLineEdit *guestEdit() const { return m_guest; }
    QLineEdit *roomEdit() const { return m_room; }
    void search();
    // Opens the bill of the row (print preview, print, PDF).
    void openBill(int row);

private:
    RoomDesk &m_desk;
    QLineEdit *m_guest = nullptr;
    QLineEdit *m_room = nullptr;
    QCheckBox *m_byDate = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QTableWidget *m_table = nullptr;
    QList<qint64> m_stays;
};
