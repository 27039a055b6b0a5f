#pragma once

#include "core/GridView.h"

#include <QWidget>

class QPushButton;
class QTabWidget;
class TfrmUTrkParaEditSetBatch;
class TrunkFamily;

// The page "中继参数" (TabTrk) of the parameter window. It holds its own page control
// (PageTrk) whose first page "一般中继参数" (TabGenTrk) shows the grid GridTrkEx on the
// trunk model, the button "批处理" (Button2) and the hidden button "参数提取"
// (ButtonDownTrkEx), which reads the whole trunk table. Further trunk pages (trunk groups, routes) are added with
// addSubPage().
//
// Double-click or Enter on a cell edits that setting through the trunk family; the
// description column is edited in place.
class TrunksPage : public QWidget
{
    Q_OBJECT
public:
    explicit TrunksPage(TrunkFamily *family, QWidget *parent = nullptr);

    GridView *grid() const { return m_grid; }
    QTabWidget *pageControl() const { return m_pages; }
    QWidget *generalPage() const { return m_general; }
    // Appends a page after "一般中继参数"; the page control takes ownership.
    void addSubPage(QWidget *page, const QString &title);
    // Hides the columns that are kept but not shown; sets the row heights.
    void setUpColumns();

public Q_SLOTS:
    void GridTrkExDblClick();
    void ButtonDownTrkExClick();
    // "批处理": the trunk batch window, as TrunkFamily::openBatch decides (opened and
    // prepared, only brought to the front during its run, or nothing).
    void Button2Click();

public:
    // The batch window, once the button has made it.
    TfrmUTrkParaEditSetBatch *batchWindow() const { return m_batchWindow; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TrunkFamily *m_family;
    QTabWidget *m_pages;
    QWidget *m_general;
    GridView *m_grid;
    QPushButton *m_batch;
    QPushButton *m_read;
    TfrmUTrkParaEditSetBatch *m_batchWindow = nullptr;
};
