#pragma once

#include "core/GridView.h"

#include <QWidget>

class ExtensionFamily;
class TfrmUExtParaEditSetBatch;
class QLineEdit;
class QPushButton;
class QTableView;

// The page "分机参数" (TabExt): the grid GridExt on the extension model, and below it the
// search by flexible number (EditFindFlex) and the button "批处理" (ButtonExtSetAll).
// Switch cells show a tick drawn centred; the attribute, deposit mode and amounts have
// their font colours.
class ExtensionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ExtensionsPage(ExtensionFamily *family, QWidget *parent = nullptr);

    GridView *grid() const { return m_grid; }
    // The grid set-up of GridExt (grid 22): the fixed column, the hidden columns, the header
    // and row heights, the in-place edit of the user text. Run when the page is made and
    // each time the main window opens it.
    void setUpColumns();

public Q_SLOTS:
    void GridExtDblClick();
    // Enter in EditFindFlex: the extension with that flexible number becomes the current row.
    void EditFindFlexEnter();
    // "批处理": the extension batch window, as ExtensionFamily::openBatch decides (opened and
    // prepared, only brought to the front during its run, or nothing).
    void ButtonExtSetAllClick();

public:
    // The batch window, once the button has made it.
    TfrmUExtParaEditSetBatch *batchWindow() const { return m_batchWindow; }

Q_SIGNALS:
    // "批处理" opened or raised the extension batch window.
    void batchRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ExtensionFamily *m_family;
    GridView *m_grid;
    QLineEdit *m_find;
    QPushButton *m_read;
    QPushButton *m_batch;
    TfrmUExtParaEditSetBatch *m_batchWindow = nullptr;
};
