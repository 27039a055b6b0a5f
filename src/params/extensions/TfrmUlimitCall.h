#pragma once

#include <QDialog>

class CallLimitEditor;
class QMenu;
class QPushButton;
class QTableWidget;

// The call-limit dialog "通话限时" of one extension: a one-row grid whose eight columns,
// "内线" … "呼入", show the limits in minutes; a double-click on a cell changes that limit,
// the pop-up menu "全设" / "全清" all of them; "关闭" ends it. The cells follow the
// extension's record (CallLimitEditor::changed).
class TfrmUlimitCall : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUlimitCall(CallLimitEditor &editor, QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }
    QMenu *popupMenu() const { return m_menu; }
    QPushButton *closeButton() const { return m_close; }
    // Shows the cells again from the record.
    void refresh();

private:
    CallLimitEditor &m_editor;
    QTableWidget *m_grid;
    QMenu *m_menu;
    QPushButton *m_close;
};
