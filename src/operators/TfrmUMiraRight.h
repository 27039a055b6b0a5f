#pragma once

#include <QWidget>

class LogBrowser;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTreeView;
class RightsEditor;

// The operators window: page "权限管理" (operators, default login, rights tree) and page
// "操作日志" (query and pruning of the operation log). A thin view: RightsEditor and
// LogBrowser do the work, the controls show their state.
class TfrmUMiraRight : public QWidget
{
    Q_OBJECT
public:
    // Reads the "-rt" switch from the program's command line.
    explicit TfrmUMiraRight(QWidget *parent = nullptr);
    TfrmUMiraRight(bool rightsSwitch, QWidget *parent = nullptr);

    enum Page { RightsPage = 0, LogPage = 1 };
    // Shows the page and runs its opening (lists filled, tree emptied, days set).
    void showPage(int page);
    // Hides the page tabs, so that only the opened page can be seen.
    void setTabsVisible(bool visible);

    RightsEditor *rightsEditor() const { return m_editor; }
    LogBrowser *logBrowser() const { return m_log; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildRightsPage();
    QWidget *buildLogPage();
    void syncRights();
    void pageChanged(int index);
    void openRightsPage();
    void openLogPage(bool setDays);
    void find();
    void addOperator();
    void editOperator();

    RightsEditor *m_editor = nullptr;
    LogBrowser *m_log = nullptr;
    QTabWidget *m_pages = nullptr;
    int m_lastPage = RightsPage;

    // 权限管理
    QComboBox *m_op = nullptr;
    QLabel *m_id = nullptr;
    QRadioButton *m_noDef = nullptr;
    QRadioButton *m_setDef = nullptr;
    QComboBox *m_defOp = nullptr;
    QPushButton *m_saveDef = nullptr;
    QTreeView *m_tree = nullptr;

    // 操作日志
    QDateEdit *m_first = nullptr;
    QDateEdit *m_last = nullptr;
    QComboBox *m_logOp = nullptr;
    QComboBox *m_kind = nullptr;
    QLineEdit *m_code = nullptr;
    QTableView *m_grid = nullptr;
};
