/*
 * Builds the page for the extension grid: a GridView on the family's model, a flexible-number
 * search box and the read and batch buttons. Editing starts only from a double-click or Enter,
 * both routed to GridExtDblClick. That method edits the user text in place and passes any other
 * cell to the family by row and column key. The grid set-up runs again after each model reset. The
 * batch window is made on the first opening and reused, as ExtensionFamily::openBatch decides.
 */
#include "params/extensions/ExtensionsPage.h"

#include "core/GridSetup.h"
#include "core/GridView.h"
#include "params/ParamGridPage.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/extensions/TfrmUExtParaEditSetBatch.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The cells of GridExt as the parameter grids draw them; the user text's editor takes at
// most 50 characters.
class ExtCellDelegate : public ParamCellDelegate
{
public:
    explicit ExtCellDelegate(QObject *parent)
        : ParamCellDelegate(ExtensionModel::TickRole, ExtensionModel::TextColorRole, parent)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base delegate builds the editor; only a line-edit editor gets the Info length limit,
        // which matches the cut setUserText applies.
        QWidget *editor = ParamCellDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setMaxLength(Ext::columnInfo(Ext::Info).maxLength);
        return editor;
    }
};

} // namespace

ExtensionsPage::ExtensionsPage(ExtensionFamily *family, QWidget *parent)
    : QWidget(parent), m_family(family)
{
    setObjectName(QStringLiteral("TabExt"));

    m_grid = new GridView(this);
    m_grid->setObjectName(QStringLiteral("GridExt"));
    m_grid->setModel(family->model());
    m_grid->setItemDelegate(new ExtCellDelegate(m_grid));
    // Automatic edit triggers are off, so in-place editing starts only from GridExtDblClick.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, &ExtensionsPage::GridExtDblClick);

    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("EditFindFlex"));
    // The search box accepts digits only, including nothing.
    m_find->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_find));
    m_find->setMaximumWidth(100);
    connect(m_find, &QLineEdit::returnPressed, this, &ExtensionsPage::EditFindFlexEnter);

    // Reads every extension from the exchange; the answers replace the copies.
    m_read = new QPushButton(QStringLiteral("参数提取"), this);
    m_read->setObjectName(QStringLiteral("ButtonExtRead"));
    connect(m_read, &QPushButton::clicked, this, [this] { m_family->readAll(); });

    m_batch = new QPushButton(QStringLiteral("批处理"), this);
    m_batch->setObjectName(QStringLiteral("ButtonExtSetAll"));
    connect(m_batch, &QPushButton::clicked, this, &ExtensionsPage::ButtonExtSetAllClick);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("按弹编查找"), this));
    bottom->addWidget(m_find);
    bottom->addStretch(1);
    bottom->addWidget(m_read);
    bottom->addWidget(m_batch);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    setUpColumns();
    // A reset can change the shown row count, so the grid set-up runs again after each load.
    connect(family->model(), &QAbstractItemModel::modelReset, this, &ExtensionsPage::setUpColumns);
}

void ExtensionsPage::setUpColumns()
{
    m_grid->setUp(GridSetup::Ext);
}

bool ExtensionsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the grid edits the current cell as a double-click does.
    // (An Enter that ends the in-place edit of the user text is that editor's.)
    if (watched == m_grid && event->type() == QEvent::KeyPress && !m_grid->isEditing()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            GridExtDblClick();
            // The key is consumed, so the view does not also move the current cell.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ExtensionsPage::GridExtDblClick()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    // The user text is edited in place.
    if (ExtensionModel::isUserTextColumn(current.column())) {
        m_grid->edit(current);
        return;
    }
    // Any other cell goes to the family with the row as physical number and the column's key.
    m_family->editCell(current.row(), QLatin1String(ExtGrid::column(current.column()).key));
}

void ExtensionsPage::EditFindFlexEnter()
{
    const QString text = m_find->text().trimmed();
    if (text.isEmpty())
        return;
    const int physical = m_family->model()->findByFlexible(text);
    // A flexible number found on a physical number beyond the shown rows moves nothing, and the
    // typed text stays.
    if (physical < 0 || physical >= m_family->model()->rowCount())
        return;
    // The current column is kept; with no current cell (column -1) the first column is used.
    const int column = qMax(0, m_grid->currentIndex().column());
    m_grid->setCurrentIndex(m_family->model()->index(physical, column));
    m_grid->scrollTo(m_grid->currentIndex());
    // The box is cleared only after a successful jump.
    m_find->clear();
}

void ExtensionsPage::ButtonExtSetAllClick()
{
    switch (m_family->openBatch()) {
    case ExtensionFamily::BatchOpening::Nothing:
        // Nothing: the window is not touched and batchRequested is not emitted.
        return;
    case ExtensionFamily::BatchOpening::Raise:
        if (m_batchWindow)
            m_batchWindow->bringToFront();
        break;
    case ExtensionFamily::BatchOpening::Open:
        if (!m_batchWindow)
            m_batchWindow = new TfrmUExtParaEditSetBatch(m_family, this);
        m_batchWindow->showForStart();
        break;
    }
    // Reached after both Raise and Open.
    Q_EMIT batchRequested();
}
