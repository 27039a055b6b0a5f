#pragma once

#include "billing/charges/ChargeCondition.h"
#include "billing/charges/TFormEditPrint.h"

#include <QWidget>

#include <functional>

class ChargeManager;
class QAction;
class QCheckBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressDialog;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;

// "话费管理": the call-charge window, a view on ChargeManager. The upper part holds the
// settings of the condition (number lists, period, classes, limits, paid marks), the tool
// bar the actions, the lower part the records grid and the statistics with their chart.
class TfrmUMiraBillResult : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmUMiraBillResult(ChargeManager &manager, QWidget *parent = nullptr);
    ~TfrmUMiraBillResult() override;

    // Opening the window: today 00:00 to tomorrow 00:00, all classes, unpaid records only,
    // the records tab, and the queries run.
    void openWindow();

    // The settings of the controls as a filter.
    ChargeFilter filter() const;

    // The actions of the window, as their buttons run them.
    bool queryRefresh();                // "查询刷新[F3]"
    void shiftDays(int days);           // "<" and ">"
    void clearList();                   // "清除"
    void savePreset();                  // "预存当前"
    void managePresets();               // "预存管理"
    void settle();                      // "结算话单"
    void print();                       // "打印..."
    void reclassify();                  // "重新分类"
    // A double click on a cell of the records grid (the ID column toggles the paid mark).
    void recordDoubleClicked(int row, int column);
    // The list of the tab shown ("主叫设定" or "被叫设定").
    QPlainTextEdit *shownList() const;

    const TFormEditPrint::PrintChoices &printChoices() const { return m_printChoices; }

    // What "确定" of the print dialog runs: the preview, or a file export to a path from the
    // save dialog (empty: cancelled). The export goes by the rule of OutputTarget.
    void runPrint(const TFormEditPrint::PrintChoices &choices);
    // Replaces the save dialog of the file outputs (tests give the path).
    using SavePathAsker = std::function<QString(TFormEditPrint::Output output)>;
    void setSavePathAsker(SavePathAsker asker) { m_savePath = std::move(asker); }

private:
    QString askSavePath(TFormEditPrint::Output output);
    void buildUpper(QWidget *upper);
    void buildLower(QTabWidget *tabs);
    void setLines(QPlainTextEdit *edit, const QStringList &lines);
    void showExportProgress(qint64 rows, qint64 total);

    ChargeManager &m_manager;

    QTabWidget *m_lists = nullptr;
    QPlainTextEdit *m_callers = nullptr;
    QPlainTextEdit *m_called = nullptr;
    QToolButton *m_presetButton = nullptr;
    QDateTimeEdit *m_start = nullptr;
    QDateTimeEdit *m_end = nullptr;
    QRadioButton *m_limited = nullptr;
    QRadioButton *m_unlimited = nullptr;
    QListWidget *m_classes = nullptr;
    QCheckBox *m_longer = nullptr;
    QSpinBox *m_seconds = nullptr;
    QCheckBox *m_dearer = nullptr;
    QDoubleSpinBox *m_amount = nullptr;
    QCheckBox *m_unpaid = nullptr;
    QCheckBox *m_paid = nullptr;
    QCheckBox *m_accounts = nullptr;
    QCheckBox *m_archive = nullptr;
    QAction *m_print = nullptr;
    QAction *m_settle = nullptr;
    QAction *m_query = nullptr;
    QAction *m_cancel = nullptr;
    QAction *m_sortAllowed = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_reclassify = nullptr;
    QLabel *m_status = nullptr;
    QTabWidget *m_pages = nullptr;
    QTableView *m_records = nullptr;
    QTableView *m_perCaller = nullptr;
    QTableView *m_perClass = nullptr;
    QTableView *m_perCallerClass = nullptr;
    QWidget *m_chart = nullptr;
    QProgressDialog *m_progress = nullptr;
    qint64 m_progressStarted = 0;
    TFormEditPrint::PrintChoices m_printChoices;
    SavePathAsker m_savePath;
};
