/*
 * Keeps a status-bar label in step with the notice board. refresh() runs at construction and on
 * every changed signal: it shows the top notice coloured by its level with a count of the rest, or
 * hides the label when the board is empty. A left click opens the list dialog, which is created
 * once and then reused.
 */
#include "ui/NoticePanelView.h"

#include "core/NoticeBoard.h"
#include "ui/NoticeListDialog.h"

#include <QMouseEvent>

namespace {

QString styleFor(NoticeBoard::Level level)
{
    switch (level) {
    case NoticeBoard::Level::Critical:
        return QStringLiteral("QLabel { color: white; background: #c00000; padding: 0 6px; }");
    case NoticeBoard::Level::Warning:
        return QStringLiteral("QLabel { color: black; background: #ffd24d; padding: 0 6px; }");
    case NoticeBoard::Level::Info:
        break;
    }
    // Info, and any level not handled above, falls through to the light blue style.
    return QStringLiteral("QLabel { color: black; background: #d9e8fb; padding: 0 6px; }");
}

} // namespace

NoticePanelView::NoticePanelView(NoticeBoard &board, QWidget *parent) : QLabel(parent), m_board(board)
{
    setObjectName(QStringLiteral("PanelNotice"));
    setCursor(Qt::PointingHandCursor);
    connect(&m_board, &NoticeBoard::changed, this, &NoticePanelView::refresh);
    refresh();
}

void NoticePanelView::refresh()
{
    const auto top = m_board.top();
    if (!top) {
        setText(QString());
        setToolTip(QString());
        setVisible(false);
        return;
    }
    QString text = top->text;
    // Example: with 3 notices the text ends in （另有2项）; with one notice nothing is added.
    const int more = m_board.count() - 1;
    if (more > 0)
        text += QStringLiteral("（另有%1项）").arg(more);
    setText(text);
    setStyleSheet(styleFor(top->level));
    QStringList lines;
    // The tooltip lists the text of every notice, one per line, the top notice included.
    for (const NoticeBoard::Notice &n : m_board.notices())
        lines << n.text;
    setToolTip(lines.join(QLatin1Char('\n')));
    setVisible(true);
}

void NoticePanelView::openList()
{
    // Created on the first click with the top-level window as parent; later clicks show the same
    // dialog and bring it to the front.
    if (!m_list)
        m_list = new NoticeListDialog(m_board, window());
    m_list->show();
    m_list->raise();
    m_list->activateWindow();
}

void NoticePanelView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        openList();
        event->accept();
        return;
    }
    // Clicks with other buttons go on to QLabel's own handling.
    QLabel::mousePressEvent(event);
}
