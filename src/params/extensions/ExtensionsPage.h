#pragma once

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

    QTableView *grid() const { return m_grid; }
    // Hides the columns that are kept but not shown; sets the row heights.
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
    QTableView *m_grid;
    QLineEdit *m_find;
    QPushButton *m_read;
    QPushButton *m_batch;
    TfrmUExtParaEditSetBatch *m_batchWindow = nullptr;
};
