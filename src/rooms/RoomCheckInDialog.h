#pragma once

#include "rooms/RoomDesk.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "入住": the guest's name, the deposit (only in deposit mode, through TFormEditCre), the
// wake-up time and "费用计入房间". The desk confirms and does the rest.
class RoomCheckInDialog : public QDialog
{
    Q_OBJECT
public:
    RoomCheckInDialog(RoomDesk &desk, int physical, QWidget *parent = nullptr);

    RoomDesk::CheckIn request() const;

    QLineEdit *guestEdit() const { return m_guest; }
    QPushButton *depositButton() const { return m_depositButton; }
    QLineEdit *wakeUpEdit() const { return m_wakeUp; }
    QComboBox *payingRoomBox() const { return m_paying; }

private:
    RoomDesk &m_desk;
    int m_physical;
    QLineEdit *m_guest = nullptr;
    QPushButton *m_depositButton = nullptr;
    QLabel *m_depositShown = nullptr;
    QLineEdit *m_wakeUp = nullptr;
    QComboBox *m_paying = nullptr;
    std::optional<DepositEntry> m_deposit;
};
