/*
 * A QTableView with a second, frameless QTableView laid over its leftmost columns, which keeps
 * them in place when the grid scrolls sideways. Both views share the model and the selection
 * model; the constructor ties their vertical scroll bars and row heights together and mirrors the
 * widths of fixed columns. syncFixedView() reapplies the overlay's settings whenever the model,
 * its columns or the fixed count change. placeFixedView() recomputes the overlay's geometry after
 * resizes and geometry updates. setUp() reads a GridSetup layout and ends with setFixedColumns(),
 * so the model should be set first for keyed columns to be hidden.
 */
#include "core/GridView.h"

#include "core/GridSetup.h"

#include <QHeaderView>
#include <QScrollBar>

GridView::GridView(QWidget *parent)
    : QTableView(parent), m_fixedView(new QTableView(this))
{
    // The overlay takes no focus, so keyboard navigation and editing stay with the grid.
    m_fixedView->setFocusPolicy(Qt::NoFocus);
    m_fixedView->verticalHeader()->hide();
    m_fixedView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fixedView->horizontalHeader()->setSectionsMovable(false);
    m_fixedView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixedView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixedView->setFrameShape(QFrame::NoFrame);
    m_fixedView->setVerticalScrollMode(ScrollPerPixel);
    m_fixedView->hide();
    // Keeps the overlay painted above the grid's viewport, covering the columns that scroll under
    // it.
    viewport()->stackUnder(m_fixedView);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);

    // The fixed cells belong to the grid: their double-click is the grid's.
    connect(m_fixedView, &QTableView::doubleClicked, this, &QTableView::doubleClicked);
    // The link runs both ways. setValue() emits nothing when the value is already the same, so the
    // pair does not loop.
    connect(m_fixedView->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_fixedView->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Only fixed columns are mirrored. The overlay is then re-placed because fixedWidth() sums
    // exactly these widths.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical < m_fixed) {
            m_fixedView->setColumnWidth(logical, size);
            placeFixedView();
        }
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { m_fixedView->setRowHeight(logical, size); });
    // Columns move freely among themselves, but never into or out of the fixed part.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        // Moving a section back emits sectionMoved again, and m_undoingMove stops that second move
        // from being undone in turn. For example, with two fixed columns, a move from visual 3 to
        // 1 is moved back from 1 to 3.
        if (m_undoingMove || (from >= m_fixed && to >= m_fixed))
            return;
        m_undoingMove = true;
        horizontalHeader()->moveSection(to, from);
        m_undoingMove = false;
    });
}

void GridView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    m_fixedView->setModel(model);
    // This must come after QTableView::setModel(), which makes a new selection model; both views
    // then select the same cells.
    m_fixedView->setSelectionModel(selectionModel());
    if (model) {
        // Each of these signals can change the column count, so the overlay's hidden columns are
        // worked out again.
        connect(model, &QAbstractItemModel::modelReset, this, &GridView::syncFixedView);
        connect(model, &QAbstractItemModel::columnsInserted, this, &GridView::syncFixedView);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &GridView::syncFixedView);
    }
    syncFixedView();
}

void GridView::setFixedColumns(int count)
{
    // A negative count becomes 0, which hides the overlay.
    m_fixed = qMax(0, count);
    syncFixedView();
}

bool GridView::setUp(int gridNumber)
{
    const GridSetup::Layout *layout = GridSetup::layout(gridNumber);
    // An unknown number leaves m_grid and the view untouched.
    if (!layout)
        return false;
    m_grid = gridNumber;
    if (layout->headerHeight > 0)
        horizontalHeader()->setFixedHeight(layout->headerHeight);
    if (layout->rowHeight > 0)
        verticalHeader()->setDefaultSectionSize(layout->rowHeight);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Without a model no column can be hidden, so calling setUpAgain() after setModel() applies
    // them. Each column is hidden or shown afresh, so a column hidden earlier comes back once
    // neither the layout nor m_keptHidden lists it.
    if (layout->isKeyed() && model()) {
        for (int c = 0; c < model()->columnCount(); ++c) {
            const QString key = model()->headerData(c, Qt::Horizontal, GridSetup::KeyRole).toString();
            setColumnHidden(c, layout->isHidden(key) || m_keptHidden.contains(key, Qt::CaseInsensitive));
        }
        // The one editable column opens its editor by double-click or typing; the model's
        // flags keep every other cell read-only.
        setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    }
    // This comes last, so the overlay copies the header height and hidden columns just set.
    setFixedColumns(layout->fixedColumns);
    return true;
}

int GridView::columnOfKey(const QString &key) const
{
    if (!model() || key.isEmpty())
        return -1;
    for (int c = 0; c < model()->columnCount(); ++c) {
        // The search runs over model (logical) columns, so the user moving header sections does
        // not change the result.
        if (model()->headerData(c, Qt::Horizontal, GridSetup::KeyRole).toString().compare(key, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

void GridView::syncFixedView()
{
    // With no model or no fixed columns, the overlay is hidden, and placeFixedView() then does
    // nothing.
    if (!model() || m_fixed <= 0) {
        m_fixedView->hide();
        return;
    }
    // The fixed view paints with the grid's delegate but never edits: the fixed columns are
    // no editable ones, and the editors' signals of the delegate belong to the grid alone.
    if (m_fixedView->itemDelegate() != itemDelegate()) {
        m_fixedView->setItemDelegate(itemDelegate());
        disconnect(itemDelegate(), SIGNAL(commitData(QWidget *)), m_fixedView, nullptr);
        disconnect(itemDelegate(), SIGNAL(closeEditor(QWidget *, QAbstractItemDelegate::EndEditHint)), m_fixedView,
                   nullptr);
    }
    m_fixedView->setEditTriggers(NoEditTriggers);
    m_fixedView->setSelectionMode(selectionMode());
    m_fixedView->setSelectionBehavior(selectionBehavior());
    m_fixedView->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_fixedView->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    for (int c = 0; c < model()->columnCount(); ++c) {
        // The overlay shows only those fixed columns the grid itself shows; every later column is
        // hidden in it.
        m_fixedView->setColumnHidden(c, c >= m_fixed || isColumnHidden(c));
        if (c < m_fixed)
            m_fixedView->setColumnWidth(c, columnWidth(c));
    }
    m_fixedView->show();
    placeFixedView();
}

int GridView::fixedWidth() const
{
    int width = 0;
    // Hidden fixed columns add no width, and the loop stops at the model's column count if m_fixed
    // is larger.
    for (int c = 0; c < m_fixed && model() && c < model()->columnCount(); ++c) {
        if (!isColumnHidden(c))
            width += columnWidth(c);
    }
    return width;
}

void GridView::placeFixedView()
{
    if (m_fixed <= 0 || !model())
        return;
    // The overlay starts to the right of the vertical header and the frame, so the grid's row
    // labels stay visible.
    const int left = (verticalHeader()->isVisible() ? verticalHeader()->width() : 0) + frameWidth();
    m_fixedView->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // The height covers the header plus the viewport, so the overlay's header lines up with the
    // grid's.
    m_fixedView->setGeometry(left, frameWidth(), fixedWidth(), viewport()->height() + horizontalHeader()->height());
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeFixedView();
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    // The base class may change the header widths or scroll bars here, which moves the overlay's
    // left edge or changes its height.
    placeFixedView();
}

QModelIndex GridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // A cell that moves in under the fixed columns is scrolled out from under them.
    if (cursorAction == MoveLeft && current.column() >= m_fixed && visualRect(current).left() < fixedWidth()) {
        // For example, with fixedWidth 120, a cell at x 80 and a scroll value of 300, the new
        // value is 260, which puts the cell's left edge at 120.
        const int value = horizontalScrollBar()->value() + visualRect(current).left() - fixedWidth();
        horizontalScrollBar()->setValue(value);
    }
    return current;
}

void GridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // A fixed cell is always in sight sideways: only the row is brought into view.
    if (index.isValid() && index.column() < m_fixed) {
        // The horizontal offset is kept, so selecting a fixed cell never scrolls the grid
        // sideways.
        const int sideways = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    QTableView::scrollTo(index, hint);
    // A cell scrolled in from the right may still lie under the fixed columns.
    if (index.isValid() && m_fixed > 0 && visualRect(index).left() < fixedWidth())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + visualRect(index).left() - fixedWidth());
}
