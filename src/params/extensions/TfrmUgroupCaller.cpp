/*
 * Shows one trunk's group call as a single grid row. The row is filled from GroupCallEditor::cells
 * and refilled on each changed signal. A double-click or Enter on a cell asks the editor to edit
 * that column's slot.
 */
#include "params/extensions/TfrmUgroupCaller.h"

#include "params/extensions/SlotRowDialog.h"

#include "params/extensions/GroupCallEditor.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>

TfrmUgroupCaller::TfrmUgroupCaller(GroupCallEditor &editor, QWidget *parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("TfrmUgroupCaller"));
    setWindowTitle(QStringLiteral("群呼分机"));

    const QStringList headers = GroupCall::headers();
    m_grid = SlotRowDialog::makeGrid(this, QStringLiteral("GridGroupCall"), headers);
    // Filtering the grid's events lets Enter be caught before the table handles the key itself.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) { m_editor.editSlot(column); });

    // Close is not the default here, so Enter stays with the grid's cell editing.
    m_close = SlotRowDialog::addCloseRow(this, m_grid, 640, false);

    connect(&editor, &GroupCallEditor::changed, this, &TfrmUgroupCaller::refresh);
    refresh();
}

void TfrmUgroupCaller::refresh()
{
    SlotRowDialog::fillRow(m_grid, m_editor.cells());
}

bool TfrmUgroupCaller::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a cell edits it as a double-click does.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // currentColumn is -1 when no cell is current, and Enter is then passed on unhandled.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_grid->currentColumn() >= 0) {
            m_editor.editSlot(m_grid->currentColumn());
            // Returning true consumes the key, so the table and dialog do not act on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
