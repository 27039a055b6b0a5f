#pragma once

#include <QWidget>

class DestinationFamily;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QTableView;

// The page "话单字头" (TabSheet5): the grid GridDest on the destination model, the
// buttons "新增", "编辑", "删除", "保存", "取消", the class filter "分类" (radio buttons
// "全部" and ten classes), the search "回车查找字头", the box "试查号码" that shows what
// the call-record intake makes of a number, and CSV import and export.
class DestinationPage : public QWidget
{
    Q_OBJECT
public:
    explicit DestinationPage(DestinationFamily *family, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    // The radio buttons: ids 0-9 for the classes, AllClasses for "全部".
    QButtonGroup *classFilter() const { return m_filter; }
    static constexpr int AllClasses = 100;

    // The page is being opened: read-only unless the operator holds right 77 (decided
    // now); the call classes and the rows read again.
    void reopen();

    // The ten classes of the filter, in order (classes 0-9).
    static QStringList classNames();

public Q_SLOTS:
    void moveNext();
    void findEnter();
    void probeEnter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepCurrent();
    void restoreCurrent();
    int currentRow() const;
    void chooseImportFile();
    void chooseExportFile();

    DestinationFamily *m_family;
    QTableView *m_grid;
    QButtonGroup *m_filter;
    QLineEdit *m_find;
    QLineEdit *m_probe;
    QLabel *m_probeResult;
    int m_keptId = -1;
    int m_keptColumn = 0;
};
