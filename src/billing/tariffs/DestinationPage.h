#pragma once

#include "billing/tariffs/RowEditPage.h"

#include <functional>

class DestinationFamily;
class QButtonGroup;
class QLabel;
class QLineEdit;

// The page "话单字头" (TabSheet5): the grid GridDest on the destination model, the
// buttons "新增", "编辑", "删除", "保存", "取消", the class filter "分类" (radio buttons
// "全部" and ten classes), the search "回车查找字头", the box "试查号码" that shows what
// the call-record intake makes of a number, and CSV import and export. The grid edits as
// RowEditPage says.
class DestinationPage : public RowEditPage
{
    Q_OBJECT
public:
    explicit DestinationPage(DestinationFamily *family, QWidget *parent = nullptr);

    // The radio buttons: ids 0-9 for the classes, AllClasses for "全部".
    QButtonGroup *classFilter() const { return m_filter; }
    static constexpr int AllClasses = 100;

    // The page is being opened: read-only unless the operator holds right 77 (decided
    // now); the call classes and the rows read again.
    void reopen();

    // The ten classes of the filter, in order (classes 0-9).
    static QStringList classNames();

    // Replaces the save dialog of "导出CSV" (tests give the path; empty: cancelled).
    void setExportPathAsker(std::function<QString()> asker) { m_exportPath = std::move(asker); }

public Q_SLOTS:
    void findEnter();
    void probeEnter();

private:
    void chooseImportFile();
    void chooseExportFile();

    DestinationFamily *m_family;
    QButtonGroup *m_filter;
    QLineEdit *m_find;
    QLineEdit *m_probe;
    QLabel *m_probeResult;
    std::function<QString()> m_exportPath;
};
