#pragma once

#include <QMainWindow>

class AppCore;
class QLabel;
class TfrmUMiraBillResult;
class TfrmUMiraMonPc;
class TfrmUMirapara;
class TfrmUMiraRight;
class TfrmUOroMain;
class TfrmUWakeRecord;
class RoomsPage;

// The outer window. It makes the working windows (all of them live for the whole run) and
// is filled by the visible main window TfrmUOroMain, which shows them. Closing it asks for
// confirmation and then runs the exit sequence.
class TfrmUmain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmUmain(AppCore &core, QWidget *parent = nullptr);
    ~TfrmUmain() override;

    TfrmUOroMain *mainForm() const { return m_main; }
    TfrmUMirapara *parameterWindow() const { return m_parameters; }
    TfrmUMiraRight *operatorsWindow() const { return m_operators; }
    TfrmUMiraMonPc *monitorWindow() const { return m_monitor; }
    TfrmUMiraBillResult *chargesWindow() const { return m_charges; }
    TfrmUWakeRecord *wakeRecordWindow() const { return m_wakeRecord; }
    RoomsPage *roomsPage() const { return m_rooms; }

    // Brings the window to the front (a second copy of the program asks for this).
    void bringToFront();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AppCore &m_core;
    TfrmUOroMain *m_main = nullptr;
    TfrmUMirapara *m_parameters = nullptr;
    TfrmUMiraRight *m_operators = nullptr;
    TfrmUMiraMonPc *m_monitor = nullptr;
    TfrmUMiraBillResult *m_charges = nullptr;
    TfrmUWakeRecord *m_wakeRecord = nullptr;
    RoomsPage *m_rooms = nullptr;
    bool m_closing = false;
};
