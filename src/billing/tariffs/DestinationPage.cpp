#include "billing/tariffs/DestinationPage.h"

#include "billing/tariffs/DestinationFamily.h"
#include "billing/tariffs/TitleSort.h"
#include "core/Operators.h"
#include "params/ParamRights.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace DestColumns;

namespace {

class DestDelegate : public QStyledItemDelegate
{
public:
    DestDelegate(DestinationPage *page, DestModel *model)
        : QStyledItemDelegate(page), m_page(page), m_model(model)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        if (index.column() == TypeName) {
            auto *box = new QComboBox(parent);
            for (const CallType &t : m_model->types())
                box->addItem(QString::number(t.code) + QLatin1Char(' ') + t.name, t.code);
            return box;
        }
        auto *edit = new QLineEdit(parent);
        edit->setMaxLength(index.column() == Pre ? 10 : 50);
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            box->setCurrentIndex(box->findData(index.data(Qt::EditRole).toInt()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            if (box->currentIndex() >= 0 && box->currentData() != index.data(Qt::EditRole))
                model->setData(index, box->currentData());
            return;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            if (edit->text() != index.data(Qt::EditRole).toString())
                model->setData(index, edit->text());
        }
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
                QTimer::singleShot(0, m_page, &DestinationPage::moveNext);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString color = index.data(DestModel::TextColorRole).toString();
        if (!color.isEmpty())
            option->palette.setColor(QPalette::Text, QColor(color));
    }

private:
    DestinationPage *m_page;
    DestModel *m_model;
};

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

QStringList DestinationPage::classNames()
{
    return {QStringLiteral("国际"),   QStringLiteral("国内"), QStringLiteral("异地手机"), QStringLiteral("本地手机"),
            QStringLiteral("本地网"), QStringLiteral("市话"), QStringLiteral("特服"),     QStringLiteral("呼入"),
            QStringLiteral("港澳台"), QStringLiteral("本局内部")};
}

DestinationPage::DestinationPage(DestinationFamily *family, QWidget *parent)
    : QWidget(parent), m_family(family)
{
    setObjectName(QStringLiteral("TabSheet5"));
    setWindowTitle(QStringLiteral("话单字头"));
    DestModel *model = family->model();

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GridDest"));
    m_grid->setModel(model);
    m_grid->setItemDelegate(new DestDelegate(this, model));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->setColumnHidden(Type, true);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->installEventFilter(this);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { m_family->model()->sortBy(section, TitleSort::next()); });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &DestinationPage::keepCurrent);
    connect(model, &QAbstractItemModel::modelReset, this, &DestinationPage::restoreCurrent);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                DestModel *m = m_family->model();
                if (m->isEditing() && previous.isValid() && previous.row() == m->editingRow()
                    && current.row() != previous.row())
                    QTimer::singleShot(0, this, [this] {
                        if (m_family->model()->isEditing() && currentRow() != m_family->model()->editingRow())
                            m_family->save();
                    });
            });

    // "分类": every class, or one of the ten.
    auto *classBox = new QGroupBox(QStringLiteral("分类"), this);
    classBox->setObjectName(QStringLiteral("RadioGroupDestType"));
    auto *classRow = new QHBoxLayout(classBox);
    m_filter = new QButtonGroup(this);
    auto *all = new QRadioButton(QStringLiteral("全部"), classBox);
    all->setChecked(true);
    m_filter->addButton(all, AllClasses);
    classRow->addWidget(all);
    const QStringList names = classNames();
    for (int c = 0; c < names.size(); ++c) {
        auto *radio = new QRadioButton(names.at(c), classBox);
        m_filter->addButton(radio, c);
        classRow->addWidget(radio);
    }
    classRow->addStretch(1);
    connect(m_filter, &QButtonGroup::idClicked, this,
            [this](int id) { m_family->setFilter(id == AllClasses ? -1 : id); });
    connect(model, &DestModel::filterChanged, this, [this](int callClass) {
        if (QAbstractButton *b = m_filter->button(callClass < 0 ? AllClasses : callClass))
            b->setChecked(true);
    });

    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("EditFindDest"));
    m_find->setPlaceholderText(QStringLiteral("回车查找字头"));
    m_find->setMaximumWidth(140);
    connect(m_find, &QLineEdit::returnPressed, this, &DestinationPage::findEnter);

    m_probe = new QLineEdit(this);
    m_probe->setObjectName(QStringLiteral("EditProbeNumber"));
    m_probe->setPlaceholderText(QStringLiteral("试查号码"));
    m_probe->setMaxLength(32);
    m_probe->setMaximumWidth(160);
    m_probeResult = new QLabel(this);
    m_probeResult->setObjectName(QStringLiteral("LabelProbeResult"));
    connect(m_probe, &QLineEdit::returnPressed, this, &DestinationPage::probeEnter);
    connect(m_probe, &QLineEdit::textChanged, this, &DestinationPage::probeEnter);

    QPushButton *add = button(QStringLiteral("新增"), QStringLiteral("BtnDestAdd"), this);
    QPushButton *edit = button(QStringLiteral("编辑"), QStringLiteral("BtnDestEdit"), this);
    QPushButton *remove = button(QStringLiteral("删除"), QStringLiteral("BtnDestDelete"), this);
    QPushButton *save = button(QStringLiteral("保存"), QStringLiteral("BtnDestSave"), this);
    QPushButton *cancel = button(QStringLiteral("取消"), QStringLiteral("BtnDestCancel"), this);
    QPushButton *importCsv = button(QStringLiteral("导入CSV"), QStringLiteral("BtnDestImport"), this);
    QPushButton *exportCsv = button(QStringLiteral("导出CSV"), QStringLiteral("BtnDestExport"), this);
    connect(add, &QPushButton::clicked, this, [this] {
        m_family->add();
        if (m_family->model()->isInserting()) {
            m_grid->setCurrentIndex(m_family->model()->index(m_family->model()->editingRow(), Pre));
            m_grid->setFocus();
        }
    });
    connect(edit, &QPushButton::clicked, this, [this] { m_family->edit(currentRow()); });
    connect(remove, &QPushButton::clicked, this, [this] { m_family->remove(currentRow()); });
    connect(save, &QPushButton::clicked, family, &DestinationFamily::save);
    connect(cancel, &QPushButton::clicked, family, &DestinationFamily::cancel);
    connect(importCsv, &QPushButton::clicked, this, &DestinationPage::chooseImportFile);
    connect(exportCsv, &QPushButton::clicked, this, &DestinationPage::chooseExportFile);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {add, edit, remove, save, cancel})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    buttons->addWidget(m_find);
    buttons->addStretch(1);
    buttons->addWidget(importCsv);
    buttons->addWidget(exportCsv);

    auto *probeRow = new QHBoxLayout;
    probeRow->addWidget(new QLabel(QStringLiteral("试查号码"), this));
    probeRow->addWidget(m_probe);
    probeRow->addWidget(m_probeResult, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(classBox);
    layout->addWidget(m_grid, 1);
    layout->addLayout(probeRow);
    layout->addLayout(buttons);
}

void DestinationPage::reopen()
{
    const bool readOnly = !HasRight(ParamRights::Destinations);
    m_family->model()->setReadOnly(readOnly);
    m_grid->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed);
    m_family->model()->reload();
}

int DestinationPage::currentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void DestinationPage::keepCurrent()
{
    const QModelIndex current = m_grid->currentIndex();
    m_keptColumn = current.isValid() ? current.column() : 0;
    m_keptId = current.isValid() ? m_family->model()->row(current.row()).csId : -1;
}

void DestinationPage::restoreCurrent()
{
    const int row = m_family->model()->rowOfId(m_keptId);
    if (row >= 0)
        m_grid->setCurrentIndex(m_family->model()->index(row, m_keptColumn));
}

void DestinationPage::moveNext()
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
    if (row < m_family->model()->rowCount())
        m_grid->setCurrentIndex(m_family->model()->index(row, column));
}

bool DestinationPage::eventFilter(QObject *watched, QEvent *event)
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

void DestinationPage::findEnter()
{
    const QString text = m_find->text().trimmed();
    const int row = m_family->find(text);
    if (row < 0) {
        m_find->setFocus();
        m_find->selectAll();
        return;
    }
    m_grid->setCurrentIndex(m_family->model()->index(row, Pre));
    m_grid->scrollTo(m_grid->currentIndex());
}

void DestinationPage::probeEnter()
{
    m_probeResult->setText(m_family->probe(m_probe->text()));
}

void DestinationPage::chooseImportFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入话单字头"), QString(),
                                                      QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
    if (!path.isEmpty())
        m_family->importCsv(path);
}

void DestinationPage::chooseExportFile()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出话单字头"), QStringLiteral("Dest.csv"),
                                                      QStringLiteral("CSV 文件 (*.csv)"));
    if (!path.isEmpty())
        m_family->exportCsv(path);
}
