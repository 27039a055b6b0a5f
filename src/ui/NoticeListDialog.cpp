/*
 * Shows the board's notices in a read-only table with three columns, one row per notice: its start
 * time, its text and its detail. The constructor connects the board's changed signal to refresh(),
 * so the table is rebuilt on every change for as long as the dialog exists. The board is held by
 * reference and must outlive the dialog.
 */
#include "ui/NoticeListDialog.h"

#include "core/NoticeBoard.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

NoticeListDialog::NoticeListDialog(NoticeBoard &board, QWidget *parent) : QDialog(parent), m_board(board)
{
    setObjectName(QStringLiteral("NoticeListDialog"));
    setWindowTitle(QStringLiteral("提示信息"));
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("GridNotice"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("内容"), QStringLiteral("说明")});
    // Cells cannot be edited, a click selects a whole row, and the last column takes whatever
    // width is left.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The only button is Close, which the button box reports as rejected and which closes the
    // dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(720, 300);
    connect(&m_board, &NoticeBoard::changed, this, &NoticeListDialog::refresh);
    refresh();
}

void NoticeListDialog::refresh()
{
    const QList<NoticeBoard::Notice> notices = m_board.notices();
    // Every refresh rebuilds all rows: rows beyond the new count are dropped, and setItem replaces
    // the items already there.
    m_table->setRowCount(int(notices.size()));
    for (int row = 0; row < notices.size(); ++row) {
        const NoticeBoard::Notice &n = notices[row];
        m_table->setItem(row, 0, new QTableWidgetItem(n.since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        m_table->setItem(row, 1, new QTableWidgetItem(n.text));
        m_table->setItem(row, 2, new QTableWidgetItem(n.detail));
    }
    // The time and text columns fit their content; the detail column stretches and wraps, and the
    // rows grow to fit it.
    m_table->resizeColumnToContents(0);
    m_table->resizeColumnToContents(1);
    m_table->resizeRowsToContents();
}
