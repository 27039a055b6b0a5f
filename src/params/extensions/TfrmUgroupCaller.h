#pragma once

#include <QDialog>

class GroupCallEditor;
class QPushButton;
class QTableWidget;

// The group-call dialog "群呼分机" of one trunk: a one-row grid of eight columns "群呼分机1" …
// "群呼分机8" with the flexible numbers of the extensions rung together; a double-click or
// Enter on a cell changes that slot; "关闭" ends it. The cells follow the trunk's group
// call as the exchange reports it (GroupCallEditor::changed).
class TfrmUgroupCaller : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUgroupCaller(GroupCallEditor &editor, QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }
    QPushButton *closeButton() const { return m_close; }
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GroupCallEditor &m_editor;
    QTableWidget *m_grid;
    QPushButton *m_close;
};
