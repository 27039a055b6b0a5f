#pragma once

#include <QMainWindow>

class AppCore;
class QLabel;
class QMenu;
class TfrmUMiraMonPc;
class TfrmUMirapara;
class TfrmUMiraRight;
class TfrmUMiraBillResult;
class TfrmUWakeRecord;

// The outer window. It holds the display area in which the pages appear, the menu bar,
// and the status bar with the operator (Panel1, a double click returns to the default
// login), the link status (Panel4) and, while call records cannot be stored, a warning
// (PanelStore). Closing it asks for confirmation and then runs the exit sequence.
class TfrmUmain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmUmain(AppCore &core, QWidget *parent = nullptr);
    ~TfrmUmain() override;

    // The menu of that title, created on first use (menus appear in the order of first use).
    QMenu *menu(const QString &title);
    // Puts the widget into the display area (the previous one is hidden).
    void setDisplayWidget(QWidget *widget);

    QLabel *operatorPanel() const { return m_panel1; }
    QLabel *linkPanel() const { return m_panel4; }
    QLabel *storePanel() const { return m_storePanel; }
    TfrmUMirapara *parameterWindow() const { return m_parameters; }
    TfrmUMiraRight *operatorsWindow() const { return m_operators; }
    TfrmUMiraMonPc *monitorWindow() const { return m_monitor; }
    TfrmUWakeRecord *wakeRecordWindow() const { return m_wakeRecord; }

    // Opening operations: each asks the gate for its right first.
    void openParameterPage(int page, int right);
    void openOperatorsPage(int page, int right);
    // The tariff and destination pages: read-only unless the operator holds right 76 / 77
    // (decided at each opening), their rows read again. The caller asked the gate.
    void OpenFeePage(int page);
    void OpenDestPage(int page);
    void openLinkSettings();
    // "话费管理" (right 46): the call-charge window, opened afresh.
    void openCharges();
    TfrmUMiraBillResult *chargesWindow() const { return m_charges; }
    // The live monitor: page with the rolling list, or page + 1 filling the display area.
    void openMonitor(int page, int right, bool full);

    // Brings the window to the front (a second copy of the program asks for this).
    void bringToFront();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    bool gate(int right);

    AppCore &m_core;
    QWidget *m_displayArea = nullptr;
    QWidget *m_welcome = nullptr;
    QLabel *m_panel1 = nullptr;
    QLabel *m_panel4 = nullptr;
    QLabel *m_storePanel = nullptr;
    TfrmUMirapara *m_parameters = nullptr;
    TfrmUMiraRight *m_operators = nullptr;
    TfrmUMiraBillResult *m_charges = nullptr;
    TfrmUMiraMonPc *m_monitor = nullptr;
    TfrmUWakeRecord *m_wakeRecord = nullptr;
    int m_operator = -1; // the current operator the display area was last shown for
    bool m_closing = false;
};
