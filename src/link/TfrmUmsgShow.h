#pragma once

#include "link/SignalMonitor.h"

#include <QMainWindow>

class ExchangeLink;
class QAction;
class QScrollArea;
class QTableView;

// "信令监控": the technician's view of the raw link traffic, a thin view on SignalMonitor.
// The log Memo_Show fills the window (read-only, lines not wrapped, both scroll bars; a
// table of one column, so that a log of a busy day costs only the lines on screen; Ctrl+C copies the
// chosen lines), the buffer view ScrollBox_vist (GridVoc) lies on the right. Menus: N1 "退出"; "信息显示" with N_ShowReSend, N_ShowSend, N_showVc (all
// ticked at start) and N_Pause "暂停显示" (the log holds still while lines keep
// collecting); N4 "清除信令显示"; N5 "清除缓冲数据"; N3 "保存" (into reportFolder).
//
// The window stays on top and may be minimised. openMonitor() shows it at the top left
// of the screen and attaches the monitor to the link; closing it detaches it again. The
// window lives for the whole run and keeps its contents while hidden.
class TfrmUmsgShow : public QMainWindow
{
    Q_OBJECT
public:
    TfrmUmsgShow(ExchangeLink &link, const QString &reportFolder, QWidget *parent = nullptr);

    void openMonitor();

    SignalMonitor &monitor() { return m_monitor; }
    QTableView *memo() const { return m_memo; }
    QTableView *grid() const { return m_grid; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addCheck(QMenu *menu, const QString &name, const QString &text);

    ExchangeLink &m_link;
    QString m_reportFolder;
    SignalMonitor m_monitor;
    QTableView *m_memo = nullptr;
    QScrollArea *m_scrollBox = nullptr;
    QTableView *m_grid = nullptr;
    bool m_follow = true; // the log was scrolled to its end: new lines keep it there
};
