#pragma once

#include "core/GridView.h"

#include <QString>
#include <QWidget>

#include <functional>

class AccountFamily;
class QPushButton;
class TfrmUAccParaEditSetBatch;

// The page "帐号参数" (TabAcc): the grid GridAcc on the account model, and below it the
// buttons "参数提取" (ButtonAccRead), "数据导出" (ButtonAccExport) and "批处理"
// (ButtonAccSetAll). Switch and password cells show a tick drawn centred; the deposit mode
// and the amounts have their font colours. Double-click or Enter edits a cell through the
// family (the roaming range and the deposit through TFormRoam and TFormEditCre); the
// holder's text (Info) is edited in place.
class AccountsPage : public QWidget
{
    Q_OBJECT
public:
    explicit AccountsPage(AccountFamily *family, QWidget *parent = nullptr);

    GridView *grid() const { return m_grid; }
    // Hides the columns that are kept but not shown; sets the row heights.
    void setUpColumns();

    // Where "数据导出" writes: asked with a file dialog unless a test gives the answer
    // (an empty path cancels).
    void setExportPathAsker(std::function<QString()> asker) { m_exportPath = std::move(asker); }

    // The batch window, once the button has made it.
    TfrmUAccParaEditSetBatch *batchWindow() const { return m_batchWindow; }

public Q_SLOTS:
    void GridAccDblClick();
    void ButtonAccExportClick();
    // "批处理": the account batch window, as AccountFamily::openBatch decides (opened and
    // prepared, only raised while its run goes, or nothing).
    void ButtonAccSetAllClick();

Q_SIGNALS:
    // "批处理" opened or raised the account batch window.
    void batchRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AccountFamily *m_family;
    GridView *m_grid;
    QPushButton *m_read;
    QPushButton *m_export;
    QPushButton *m_batch;
    std::function<QString()> m_exportPath;
    TfrmUAccParaEditSetBatch *m_batchWindow = nullptr;
};
