#pragma once

#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimeEdit;
class SystemFamily;

// The page "综合参数" (TabSys): the grid GridSys on the system-parameter model, and beside
// it the clock panel and the maintenance buttons. The page only forwards the operator's
// actions to SystemFamily, which asks the gate, the questions and sends the commands.
class SystemParamsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SystemParamsPage(SystemFamily *family, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }

public Q_SLOTS:
    void GridSysDblClick();
    void ButtonReadDTClick();
    void ButtonDateClick();
    void ButtonTimeClick();
    void ButtonCpuDateTimeClick();
    void ButtonResetClick();
    void ButtonClearPBXBillClick();
    void ButtonFCInitClick();
    void Button5Click();
    void ButtonIniClick();
    void Button1Click();
    // The exchange clock changed: MacDateTime and Pweek follow it.
    void MacDateTimeChange();
    // The page is shown: the pickers start at the PC's date and time.
    void TabSysShow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *button(const char *name, const QString &text, void (SystemParamsPage::*slot)());

    SystemFamily *m_family;
    QTableView *m_grid;
    QLineEdit *m_macDateTime;
    QLabel *m_weekday;
    QDateEdit *m_date;
    QTimeEdit *m_time;
};
