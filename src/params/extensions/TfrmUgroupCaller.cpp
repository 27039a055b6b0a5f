#include "params/extensions/TfrmUgroupCaller.h"

#include "params/extensions/GroupCallEditor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmUgroupCaller::TfrmUgroupCaller(GroupCallEditor &editor, QWidget *parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("TfrmUgroupCaller"));
    setWindowTitle(QStringLiteral("群呼分机"));

    const QStringList headers = GroupCall::headers();
    m_grid = new QTableWidget(1, int(headers.size()), this);
    m_grid->setObjectName(QStringLiteral("GridGroupCall"));
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) { m_editor.editSlot(column); });

    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("BitBtnClose"));
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(640, 130);

    connect(&editor, &GroupCallEditor::changed, this, &TfrmUgroupCaller::refresh);
    refresh();
}

void TfrmUgroupCaller::refresh()
{
    const QStringList cells = m_editor.cells();
    for (int k = 0; k < m_grid->columnCount(); ++k) {
        auto *item = new QTableWidgetItem(cells.value(k));
        item->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(0, k, item);
    }
}

bool TfrmUgroupCaller::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a cell edits it as a double-click does.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_grid->currentColumn() >= 0) {
            m_editor.editSlot(m_grid->currentColumn());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
