#pragma once

#include <QStringList>

class QDialog;
class QPushButton;
class QTableWidget;

// The one-row slot grid shared by the group-call and call-limit windows: a read-only row of
// cells under the given titles, a "关闭" button below it, and the row filled from the editor.
namespace SlotRowDialog {

QTableWidget *makeGrid(QDialog *dialog, const QString &objectName, const QStringList &headers);
// Lays out grid and "关闭" (BitBtnClose, accepts the dialog) and sizes the window.
QPushButton *addCloseRow(QDialog *dialog, QTableWidget *grid, int width, bool closeIsDefault);
void fillRow(QTableWidget *grid, const QStringList &cells);

} // namespace SlotRowDialog
