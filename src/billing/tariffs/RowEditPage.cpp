/*
 * Implements the in-place row editing shared by the tariff and destination grids. makeGrid creates
 * the view and stores the Rows callbacks, through which the page, without knowing the row type,
 * maps rows to table keys, finds the edited row, saves and sorts. Around a model reset the current
 * cell is remembered by key and column and put back afterwards. When the cursor leaves the edited
 * row, a deferred save follows. Enter moves to the next cell both from the grid itself (the event
 * filter here) and from an open editor (RowEditDelegate, which first commits the value).
 */
#include "billing/tariffs/RowEditPage.h"

#include "params/CellMarks.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>

RowEditPage::RowEditPage(QWidget *parent)
    : QWidget(parent)
{
}

QTableView *RowEditPage::makeGrid(const QString &name, QAbstractItemModel *model, const Rows &rows)
{
    m_rows = rows;
    m_grid = new QTableView(this);
    m_grid->setObjectName(name);
    m_grid->setModel(model);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->installEventFilter(this);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (m_rows.sort)
            m_rows.sort(section);
    });

    // The current cell stays on its table row when the rows are read again.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = m_grid->currentIndex();
        m_keptColumn = current.isValid() ? current.column() : 0;
        // Only the table key is kept, not the grid row number, because the reset can reorder the
        // rows or drop some of them; a row that is not stored yet gives a key of -1 and is not
        // restored.
        m_keptKey = current.isValid() ? m_rows.keyOfRow(current.row()) : -1;
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // When the kept row is no longer shown, rowOfKey gives -1 and the view keeps whatever
        // current cell the reset left it.
        const int row = m_keptKey < 0 ? -1 : m_rows.rowOfKey(m_keptKey);
        if (row >= 0)
            m_grid->setCurrentIndex(m_grid->model()->index(row, m_keptColumn));
    });

    // Leaving the edited row saves it, as a data grid posts its row. The save reads the
    // rows again, so it runs after the view has finished moving.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Only a move away from the edited row counts; moving within that row, or between
                // rows when another row is being edited, does not save.
                if (!previous.isValid() || current.row() == previous.row() || previous.row() != m_rows.editingRow())
                    return;
                // The zero-delay timer lets the view finish changing its current cell before the
                // save reloads the model. The check is repeated inside because by then the edit
                // may have ended, or the cursor may be back on the edited row.
                QTimer::singleShot(0, this, [this] {
                    const int editing = m_rows.editingRow();
                    if (editing >= 0 && currentRow() != editing)
                        m_rows.save();
                });
            });
    return m_grid;
}

void RowEditPage::setGridEditable(bool editable)
{
    // Editable means double-click, the platform edit key or any typed key opens an editor;
    // read-only turns every trigger off.
    m_grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
}

int RowEditPage::currentRow() const
{
    const QModelIndex current = m_grid ? m_grid->currentIndex() : QModelIndex();
    return current.isValid() ? current.row() : -1;
}

void RowEditPage::moveNext()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    const int columns = m_grid->model()->columnCount();
    int row = current.row();
    int column = current.column() + 1;
    // Example: with 5 columns, the cursor at (2,3) and column 4 hidden, the column becomes 5,
    // which wraps to (3,0). On the last row the cursor stays where it is.
    while (column < columns && m_grid->isColumnHidden(column))
        ++column;
    if (column >= columns) {
        column = 0;
        ++row;
    }
    if (row < m_grid->model()->rowCount())
        m_grid->setCurrentIndex(m_grid->model()->index(row, column));
}

bool RowEditPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is used up here so that the view does not handle it; the same key inside an open
        // editor is handled by RowEditDelegate::eventFilter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            moveNext();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

RowEditDelegate::RowEditDelegate(RowEditPage *page, int colorRole)
    : QStyledItemDelegate(page), m_page(page), m_colorRole(colorRole)
{
}

bool RowEditDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto *editor = qobject_cast<QWidget *>(object);
            // The value is committed before the editor closes, and the move runs later through the
            // timer, so the cursor moves only after the editor has gone and the model has seen the
            // value.
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            QTimer::singleShot(0, m_page, &RowEditPage::moveNext);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void RowEditDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // An empty string from either role leaves the default palette or background unchanged.
    const QString color = index.data(m_colorRole).toString();
    if (!color.isEmpty())
        option->palette.setColor(QPalette::Text, QColor(color));
    // A row whose write the exchange did not answer (the tooltip comes with Qt::ToolTipRole).
    const QString back = index.data(CellMarks::BackColorRole).toString();
    if (!back.isEmpty())
        option->backgroundBrush = QColor(back);
}
