#pragma once

#include "rooms/GuestBill.h"

#include <QDialog>

class QPushButton;
class QTextBrowser;
class RoomCheckOut;

// The guest's bill: shown, print preview, print and PDF; with a check-out ("退房") also
// "结账". Without one it shows a stored bill (the history's reprint).
class RoomBillDialog : public QDialog
{
    Q_OBJECT
public:
    // A check-out in progress (not owned; it must outlive the dialog).
    RoomBillDialog(RoomCheckOut &checkOut, QWidget *parent = nullptr);
    // A stored bill.
    explicit RoomBillDialog(const GuestBill &bill, QWidget *parent = nullptr);

    const GuestBill &bill() const;
    QTextBrowser *view() const { return m_view; }
    QPushButton *settleButton() const { return m_settle; }

    void printPreview();
    void print();
    void savePdf();

private:
    void build();
    void showBill();

    RoomCheckOut *m_checkOut = nullptr;
    GuestBill m_stored;
    int m_shownVersion = 0;
    QTextBrowser *m_view = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
    QPushButton *m_settle = nullptr;
    QPushButton *m_close = nullptr;
};
