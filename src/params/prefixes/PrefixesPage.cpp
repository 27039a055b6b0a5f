/*
 * Builds the prefix management page: the class tree on the left, a list view on the family's
 * PrefixLists model in the middle, and an edit box with four buttons on the right. Choosing a tree
 * item makes the model show that class, and currentClass reads the class back from the model.
 * Enter in the edit box, clicks and double-clicks on list lines, and the buttons each pass the
 * current class, and where needed the selected line, to PrefixFamily. PrefixFamily decides what
 * happens, and the page keeps no state beyond its widgets.
 */
#include "params/prefixes/PrefixesPage.h"

#include "params/prefixes/PrefixFamily.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

PrefixesPage::PrefixesPage(PrefixFamily *family, QWidget *parent)
    : QWidget(parent), m_family(family)
{
    setObjectName(QStringLiteral("TabNumber"));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TVClass"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    // Items are added in class order, so an item's index equals its class number, which
    // TVClassChange relies on.
    for (int cls = 0; cls < PrefixCodec::ClassCount; ++cls)
        m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{PrefixCodec::className(cls)}));
    m_tree->setMaximumWidth(160);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("ListHead"));
    m_list->setModel(family->lists());
    // The list is read-only. Deleting is done by double-click, not by editing.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The position lines are laid out in columns; a fixed-width font keeps them aligned.
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditAddHead"));
    // Digits only, up to NumberWidth characters. The pattern also allows an empty text.
    m_edit->setMaxLength(PrefixCodec::NumberWidth);
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));

    auto *addLabel = new QLabel(QStringLiteral("增加：在下面的编辑框中，\r\n      键入字头，回车。"), this);
    addLabel->setObjectName(QStringLiteral("LabelAddHead"));
    auto *deleteLabel = new QLabel(QStringLiteral("删除：双击选中的字头。"), this);
    deleteLabel->setObjectName(QStringLiteral("LabelDeleteHead"));

    // Creates a named button whose clicked signal runs the given slot of this page.
    auto button = [this](const char *name, const QString &text, void (PrefixesPage::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };

    auto *side = new QVBoxLayout;
    side->addWidget(addLabel);
    side->addWidget(m_edit);
    side->addSpacing(12);
    side->addWidget(deleteLabel);
    side->addSpacing(12);
    side->addWidget(button("ButtonRereadHead", QStringLiteral("提取当前字头"), &PrefixesPage::ButtonRereadHeadClick));
    side->addWidget(button("ButtonRereadAll", QStringLiteral("提取全部字头"), &PrefixesPage::ButtonRereadAllClick));
    side->addWidget(button("ButtonClearHead", QStringLiteral("清除当前字头"), &PrefixesPage::ButtonClearHeadClick));
    side->addWidget(button("ButtonClearAll", QStringLiteral("清除全部字头"), &PrefixesPage::ButtonClearAllClick));
    side->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(m_list, 1);
    layout->addLayout(side);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, &PrefixesPage::TVClassChange);
    connect(m_list, &QListView::clicked, this, &PrefixesPage::ListHeadClick);
    connect(m_list, &QListView::doubleClicked, this, &PrefixesPage::ListHeadDblClick);
    connect(m_edit, &QLineEdit::returnPressed, this, &PrefixesPage::EditAddHeadKeyDown);

    // This runs after the connects, so the change of current item also goes through TVClassChange,
    // and the tree and list agree from the start.
    m_tree->setCurrentItem(m_tree->topLevelItem(family->lists()->shownClass()));
}

int PrefixesPage::currentClass() const
{
    return m_family->lists()->shownClass();
}

int PrefixesPage::selectedLine() const
{
    const QModelIndex current = m_list->currentIndex();
    // -1 when no line is selected, and the family receives that value as is.
    return current.isValid() ? current.row() : -1;
}

void PrefixesPage::TVClassChange()
{
    // -1 when there is no current item, and that case is ignored.
    const int cls = m_tree->indexOfTopLevelItem(m_tree->currentItem());
    if (cls >= 0)
        m_family->lists()->ShowHeadList(cls);
}

void PrefixesPage::EditAddHeadKeyDown()
{
    // The box is cleared only when the family accepts the number, so rejected text stays for
    // correction.
    if (m_family->addNumber(currentClass(), m_edit->text(), selectedLine()))
        m_edit->clear();
}

void PrefixesPage::ListHeadClick()
{
    // Nothing changes when the family has no number for the line, for example a header line.
    if (const auto number = m_family->numberForEdit(currentClass(), selectedLine()))
        m_edit->setText(*number);
}

void PrefixesPage::ListHeadDblClick()
{
    m_family->deleteLine(currentClass(), selectedLine());
}

void PrefixesPage::ButtonRereadHeadClick()
{
    m_family->rereadClass(currentClass());
}

void PrefixesPage::ButtonRereadAllClick()
{
    m_family->rereadAll();
}

void PrefixesPage::ButtonClearHeadClick()
{
    m_family->clearClass(currentClass());
}

void PrefixesPage::ButtonClearAllClick()
{
    m_family->clearAll();
}
