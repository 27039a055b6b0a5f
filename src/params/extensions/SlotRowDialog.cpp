/*
 * Builds the one-row, read-only grid dialogs used by the group-call and call-limit windows. A
 * caller first creates the table with makeGrid, then calls addCloseRow once to place it above a
 * right-aligned close button and size the window. It then calls fillRow whenever its data changes.
 */
#include "params/extensions/SlotRowDialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace SlotRowDialog {

QTableWidget *makeGrid(QDialog *dialog, const QString &objectName, const QStringList &headers)
{
    // One row and one column per header; the dialog is the parent, so the table is destroyed with
    // it.
    auto *grid = new QTableWidget(1, int(headers.size()), dialog);
    grid->setObjectName(objectName);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return grid;
}

QPushButton *addCloseRow(QDialog *dialog, QTableWidget *grid, int width, bool closeIsDefault)
{
    auto *close = new QPushButton(QStringLiteral("关闭"), dialog);
    close->setObjectName(QStringLiteral("BitBtnClose"));
    // When close is not meant to be the default, autoDefault is turned off so it does not take
    // over Enter merely by having focus.
    if (!closeIsDefault)
        close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    // Constructing the QVBoxLayout with the dialog installs it as the dialog's layout, so this
    // function is meant to run once per dialog.
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(grid);
    layout->addLayout(buttons);
    dialog->resize(width, 130);
    return close;
}

void fillRow(QTableWidget *grid, const QStringList &cells)
{
    for (int k = 0; k < grid->columnCount(); ++k) {
        // cells.value(k) gives an empty string past the list's end, so a short list leaves the
        // trailing cells blank and extra entries are ignored; setItem replaces the item left by
        // the previous fill.
        auto *item = new QTableWidgetItem(cells.value(k));
        item->setTextAlignment(Qt::AlignCenter);
        grid->setItem(0, k, item);
    }
}

} // namespace SlotRowDialog
