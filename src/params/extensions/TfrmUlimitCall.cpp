/*
 * Shows one extension's call limits as a single grid row. The row is filled from
 * CallLimitEditor::cells and refilled on each changed signal. A double-click edits one column's
 * limit, and a right-click pops up a menu whose two actions set or clear every limit through the
 * editor.
 */
#include "params/extensions/TfrmUlimitCall.h"

#include "params/extensions/SlotRowDialog.h"

#include "params/extensions/CallLimitEditor.h"

#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

TfrmUlimitCall::TfrmUlimitCall(CallLimitEditor &editor, QWidget *parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("TfrmUlimitCall"));
    setWindowTitle(QStringLiteral("通话限时"));

    const QStringList headers = CallLimitEditor::headers();
    m_grid = SlotRowDialog::makeGrid(this, QStringLiteral("GridLimit"), headers);
    // CustomContextMenu makes the grid emit customContextMenuRequested instead of showing a
    // built-in menu.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) { m_editor.editSlot(column); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenuLimit"));
    QAction *all = m_menu->addAction(QStringLiteral("全设"));
    all->setObjectName(QStringLiteral("N_SetAll"));
    QAction *none = m_menu->addAction(QStringLiteral("全清"));
    none->setObjectName(QStringLiteral("N_ClearAll"));
    connect(all, &QAction::triggered, this, [this] { m_editor.setAll(); });
    connect(none, &QAction::triggered, this, [this] { m_editor.clearAll(); });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });

    // Unlike the group-call window, close is the default here, so Enter closes the dialog.
    m_close = SlotRowDialog::addCloseRow(this, m_grid, 560, true);

    connect(&editor, &CallLimitEditor::changed, this, &TfrmUlimitCall::refresh);
    refresh();
}

void TfrmUlimitCall::refresh()
{
    SlotRowDialog::fillRow(m_grid, m_editor.cells());
}
