/*
 * Shows the wake-up records in a sortable tool window that stays on top. The same code supplies
 * the colour-and-bold delegate and the column-fitting helper that the monitor window also uses.
 * The window sorts the recorder's model through a proxy by its SortRole, hides the columns the
 * model marks as hidden, and sizes itself to its fitted columns once built. The recorder's signals
 * drive it: each recorded wake-up brings the window to the top left of the screen, and a failed
 * last attempt beeps.
 */
#include "monitor/TfrmUWakeRecord.h"

#include "monitor/WakeUpRecorder.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

ColorTextDelegate::ColorTextDelegate(int colorRole, int boldRole, QObject *parent)
    : QStyledItemDelegate(parent), m_colorRole(colorRole), m_boldRole(boldRole)
{
}

// An empty colour leaves the style's text colour in place. A set colour also replaces the
// highlighted text colour, so selected rows keep it. A bold role of 0 or below is never read.
void ColorTextDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QString color = index.data(m_colorRole).toString();
    if (!color.isEmpty()) {
        option->palette.setColor(QPalette::Text, QColor(color));
        option->palette.setColor(QPalette::HighlightedText, QColor(color));
    }
    if (m_boldRole > 0 && index.data(m_boldRole).toBool())
        option->font.setBold(true);
}

TfrmUWakeRecord::TfrmUWakeRecord(WakeUpRecorder &wakeUps, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_wakeUps(wakeUps)
{
    setObjectName(QStringLiteral("TfrmUWakeRecord"));
    setWindowTitle(QStringLiteral("叫醒记录"));
    resize(460, 260);

    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(wakeUps.model());
    // Clicking a column title sorts by the model's SortRole, not by the displayed text.
    m_sorted->setSortRole(WakeRecordModel::SortRole);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridWake"));
    m_grid->setModel(m_sorted);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSortingEnabled(true);
    // The window opens sorted by CsId in ascending order.
    m_grid->sortByColumn(WakeRecordModel::CsId, Qt::AscendingOrder);
    m_grid->verticalHeader()->hide();
    m_grid->setItemDelegate(new ColorTextDelegate(WakeRecordModel::TextColorRole, WakeRecordModel::BoldRole, m_grid));
    for (int c = 0; c < WakeRecordModel::ColumnCount; ++c)
        m_grid->setColumnHidden(c, WakeRecordModel::isHidden(c));
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_grid);
    // Called after the layout exists, because fitColumns reads its margins.
    fitColumns();

    connect(&wakeUps, &WakeUpRecorder::recorded, this, [this] { showAtTopLeft(); });
    connect(&wakeUps, &WakeUpRecorder::lastAttemptFailed, this, [] { QApplication::beep(); });
}

int fitColumnsToSamples(QTableView *grid, const QHash<int, QString> &widest, bool bold)
{
    QFont font = grid->font();
    font.setBold(bold);
    const QFontMetrics metrics(font);
    // The item's text margins, and a little air.
    const int cellMargins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 4;
    QHeaderView *header = grid->horizontalHeader();
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
        // Hidden columns keep their width and add nothing to the total.
        if (grid->isColumnHidden(c))
            continue;
        int width = header->sectionSizeHint(c);
        // A sample can only widen a column, never narrow it below its title.
        if (widest.contains(c))
            width = qMax(width, metrics.horizontalAdvance(widest.value(c)) + cellMargins);
        grid->setColumnWidth(c, width);
        total += width;
    }
    return total;
}

void TfrmUWakeRecord::fitColumns()
{
    // The window is as wide as its columns with their widest values (a last attempt is
    // shown in bold), so that no title is cut and no time wraps.
    static const QHash<int, QString> widest{
        {WakeRecordModel::CsWakeType, QStringLiteral("叫醒失败")},
        {WakeRecordModel::CsTime, QStringLiteral("0000-00-00 00:00")},
        {WakeRecordModel::CsIndex, QStringLiteral("0000")},
        {WakeRecordModel::CsCode, QStringLiteral("00000000")},
        {WakeRecordModel::CsWakeTime, QStringLiteral("00:00")},
    };
    const int columns = fitColumnsToSamples(m_grid, widest, true);
    const int scrollBar = m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid);
    const QMargins margins = layout()->contentsMargins();
    const int needed = columns + 2 * m_grid->frameWidth() + scrollBar + margins.left() + margins.right();
    // The window only grows to fit; a window that is already wider is left as it is.
    if (needed > width())
        resize(needed, height());
}

void TfrmUWakeRecord::showAtTopLeft()
{
    // Moves to the top left of the screen area free of task bars. Without a screen, the window
    // shows where it already was.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    show();
    raise();
    activateWindow();
}
