#pragma once

#include <QWidget>

class PrefixFamily;
class QLineEdit;
class QListView;
class QTreeWidget;

// The page "字头管理" (TabNumber): the class tree TVClass, the list ListHead of the shown
// class (a view on the family's lists), the edit box EditAddHead and the four buttons.
// The page only forwards the operator's actions to PrefixFamily.
class PrefixesPage : public QWidget
{
    Q_OBJECT
public:
    explicit PrefixesPage(PrefixFamily *family, QWidget *parent = nullptr);

    QTreeWidget *classTree() const { return m_tree; }
    QListView *list() const { return m_list; }
    QLineEdit *edit() const { return m_edit; }
    // The class shown (the tree's current item).
    int currentClass() const;

public Q_SLOTS:
    void TVClassChange();
    void EditAddHeadKeyDown();
    void ListHeadClick();
    void ListHeadDblClick();
    void ButtonRereadHeadClick();
    void ButtonRereadAllClick();
    void ButtonClearHeadClick();
    void ButtonClearAllClick();

private:
    int selectedLine() const;

    PrefixFamily *m_family;
    QTreeWidget *m_tree;
    QListView *m_list;
    QLineEdit *m_edit;
};
