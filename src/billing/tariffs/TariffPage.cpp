#include "billing/tariffs/TariffPage.h"

#include "billing/tariffs/TariffFamily.h"
#include "billing/tariffs/TitleSort.h"
#include "core/Operators.h"
#include "params/ParamRights.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace TariffColumns;

namespace {

// The cell editors of GridFee: digits only in the prefix, no sign in any number, the
// type from its drop-down; Enter takes the value and moves on.
class FeeDelegate : public QStyledItemDelegate
{
public:
    FeeDelegate(TariffPage *page)
        : QStyledItemDelegate(page), m_page(page)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == HeadType) {
            auto *box = new QComboBox(parent);
            box->addItems(TariffCodec::typeNames());
            return box;
        }
        auto *edit = new QLineEdit(parent);
        QString pattern;
        switch (index.column()) {
        case HeadStr: pattern = QStringLiteral("[0-9]{0,16}"); break;
        case HeadName: edit->setMaxLength(40); break;
        case FirstTimes:
        case TimeLen: pattern = QStringLiteral("[0-9]{0,3}"); break;
        case AddPercent: pattern = QStringLiteral("[0-9]{0,3}%?"); break;
        default:
            if (isMoney(index.column()))
                pattern = QStringLiteral("[0-9]{0,3}(\\.[0-9]{0,2})?");
            break;
        }
        if (!pattern.isEmpty())
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
        Q_UNUSED(option);
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            box->setCurrentIndex(index.data(Qt::EditRole).toInt());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            if (box->currentIndex() >= 0)
                model->setData(index, box->currentIndex());
            return;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            if (edit->text() != index.data(Qt::EditRole).toString())
                model->setData(index, edit->text());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto *editor = qobject_cast<QWidget *>(object);
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                QTimer::singleShot(0, m_page, &TariffPage::moveNext);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor color = TariffPage::textColorFor(index.data(TariffModel::StateRole).toInt());
        if (color.isValid())
            option->palette.setColor(QPalette::Text, color);
    }

private:
    TariffPage *m_page;
};

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TariffPage::TariffPage(TariffFamily *family, QWidget *parent)
    : QWidget(parent), m_family(family)
{
    setObjectName(QStringLiteral("TabSheet1"));
    setWindowTitle(QStringLiteral("本机费率"));

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GridFee"));
    m_grid->setModel(family->model());
    m_grid->setItemDelegate(new FeeDelegate(this));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->setColumnHidden(CsIndex, true);
    m_grid->setColumnHidden(State, true);
    m_grid->installEventFilter(this);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupFee"));
    QAction *undo = m_popup->addAction(QStringLiteral("取消操作"));
    undo->setObjectName(QStringLiteral("ActionFeeUndo"));
    connect(undo, &QAction::triggered, this, [this] { m_family->undo(currentRow()); });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_grid->indexAt(at);
        if (index.isValid())
            m_grid->setCurrentIndex(index);
        m_popup->popup(m_grid->viewport()->mapToGlobal(at));
    });

    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { m_family->model()->sortBy(section, TitleSort::next()); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // A cell that takes no typed text (the fixed fields of a default prefix) says why.
        if (!(m_family->model()->flags(index) & Qt::ItemIsEditable) && !isReadOnly())
            m_family->edit(index.row(), index.column());
    });

    TariffModel *model = family->model();
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TariffPage::keepCurrent);
    connect(model, &QAbstractItemModel::modelReset, this, &TariffPage::restoreCurrent);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                TariffModel *m = m_family->model();
                // Leaving the edited row saves it, as a data grid posts its row.
                if (m->isEditing() && previous.isValid() && previous.row() == m->editingRow()
                    && current.row() != previous.row())
                    QTimer::singleShot(0, this, [this] {
                        if (m_family->model()->isEditing() && currentRow() != m_family->model()->editingRow())
                            m_family->save();
                    });
            });

    QPushButton *read = button(QStringLiteral("费率提取"), QStringLiteral("BtnFeeRead"), this);
    QPushButton *write = button(QStringLiteral("费率下传"), QStringLiteral("BtnFeeWrite"), this);
    QPushButton *add = button(QStringLiteral("增加"), QStringLiteral("BtnFeeAdd"), this);
    QPushButton *edit = button(QStringLiteral("编辑"), QStringLiteral("BtnFeeEdit"), this);
    QPushButton *save = button(QStringLiteral("保存"), QStringLiteral("BtnFeeSave"), this);
    QPushButton *cancel = button(QStringLiteral("取消"), QStringLiteral("BtnFeeCancel"), this);
    QPushButton *remove = button(QStringLiteral("删除"), QStringLiteral("BtnFeeDelete"), this);
    connect(read, &QPushButton::clicked, family, &TariffFamily::readAll);
    connect(write, &QPushButton::clicked, family, &TariffFamily::writeAll);
    connect(add, &QPushButton::clicked, this, [this] {
        m_family->add();
        if (m_family->model()->isInserting()) {
            m_grid->setCurrentIndex(m_family->model()->index(m_family->model()->editingRow(), HeadStr));
            m_grid->setFocus();
        }
    });
    connect(edit, &QPushButton::clicked, this, [this] {
        m_family->edit(currentRow(), qMax(0, m_grid->currentIndex().column()));
    });
    connect(save, &QPushButton::clicked, family, &TariffFamily::save);
    connect(cancel, &QPushButton::clicked, family, &TariffFamily::cancel);
    connect(remove, &QPushButton::clicked, this, [this] { m_family->remove(currentRow()); });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {read, write})
        buttons->addWidget(b);
    buttons->addSpacing(20);
    for (QPushButton *b : {add, edit, save, cancel, remove})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

void TariffPage::reopen()
{
    const bool readOnly = !HasRight(ParamRights::Tariffs);
    m_family->model()->setReadOnly(readOnly);
    m_grid->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed);
    m_family->model()->reload();
}

bool TariffPage::isReadOnly() const
{
    return m_family->model()->isReadOnly();
}

QColor TariffPage::textColorFor(int state)
{
    const QString name = TariffModel::textColor(state);
    return name.isEmpty() ? QColor() : QColor(name);
}

bool TariffPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            moveNext();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int TariffPage::currentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TariffPage::keepCurrent()
{
    const QModelIndex current = m_grid->currentIndex();
    m_keptColumn = current.isValid() ? current.column() : 0;
    m_keptIndex = current.isValid() ? m_family->model()->row(current.row()).csIndex : -1;
}

void TariffPage::restoreCurrent()
{
    const int row = m_family->model()->rowOfIndex(m_keptIndex);
    if (row >= 0)
        m_grid->setCurrentIndex(m_family->model()->index(row, m_keptColumn));
}

void TariffPage::moveNext()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    int row = current.row();
    int column = current.column() + 1;
    while (column < Count && m_grid->isColumnHidden(column))
        ++column;
    if (column >= Count) {
        column = 0;
        ++row;
    }
    if (row >= m_family->model()->rowCount())
        return;
    m_grid->setCurrentIndex(m_family->model()->index(row, column));
}
