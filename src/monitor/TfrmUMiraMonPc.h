#pragma once

#include <QWidget>

#include <vector>

class LiveMonitor;
class QFrame;
class QLabel;
class QLineEdit;
class QCheckBox;
class QScrollBar;
class QSplitter;
class QTabWidget;
class QTableView;

// "系统监控": the live monitor's window, a thin view on LiveMonitor's models. The page
// control PageMon (0 "综合监控": GridFocus and GridPrimTrk; 1 and 2 "动态监控", empty;
// 3 "静态监控": a panel per equipped extension) lies above PageResult (the rolling list
// GridBill with ScrollBill, the filters EditCaller and EditCalled, today's counters
// TextCount and TextTotal, and the hidden "话单暂锁"). The main window shows a page with
// the list below it (OpenMonitor) or a page filling the window (OpenMonitorFull).
class TfrmUMiraMonPc : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PanelWidth = 136;
    static constexpr int PanelHeight = 88;
    static constexpr int PanelsPerRow = 5;

    explicit TfrmUMiraMonPc(LiveMonitor &monitor, QWidget *parent = nullptr);

    // Reads the rolling list and today's counters again and shows page `page` at the
    // kept height with the rolling list below it.
    void OpenMonitor(int page);
    // Shows page `page` + 1 filling the window, the rolling list collapsed.
    void OpenMonitorFull(int page);

    QTabWidget *pageMon() const { return m_pageMon; }
    QWidget *pageResult() const { return m_pageResult; }
    // The panel of an extension in the static view (nullptr beyond the equipped ones).
    QFrame *panel(int index) const;
    // The height of the page area that the combined view keeps.
    int upperHeight() const { return m_upperHeight; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct PanelWidgets
    {
        QFrame *frame = nullptr;
        QLabel *title = nullptr;
        QLabel *state = nullptr;
        QLabel *called = nullptr;
        QLabel *time = nullptr;
        QLabel *grade = nullptr;
    };
    QWidget *buildCombined();
    QWidget *buildStatic();
    QWidget *buildResult();
    void buildPanels();
    void showPanel(int index);
    void showCounts();
    void showTotals();
    void followScroll();
    void applyKeptHeight();

    LiveMonitor &m_monitor;
    QSplitter *m_split = nullptr;
    QTabWidget *m_pageMon = nullptr;
    QWidget *m_pageResult = nullptr;
    QTableView *m_gridFocus = nullptr;
    QTableView *m_gridPrimTrk = nullptr;
    QTableView *m_gridBill = nullptr;
    QScrollBar *m_scrollBill = nullptr;
    QLineEdit *m_editCaller = nullptr;
    QLineEdit *m_editCalled = nullptr;
    QLabel *m_textCount = nullptr;
    QLabel *m_textTotal = nullptr;
    QCheckBox *m_billLock = nullptr;
    QLabel *m_roomCounts = nullptr;
    QWidget *m_panelArea = nullptr;
    std::vector<PanelWidgets> m_panels;
    int m_upperHeight = 300;
    bool m_full = false;
    bool m_keptHeightPending = false; // OpenMonitor came before the splitter had its size
};
