#pragma once

// Drives the main window's navigation as an operator does: the group is opened in the
// navigation bar fcOutBar_main and the item clicked; toolbar buttons are clicked. Only for
// suites that link the windows (kelvan_ui).

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QToolBox>
#include <QToolButton>

namespace NavigationDriver {

// The item with that text in the list of that object name; nullptr when there is none.
inline QListWidgetItem *item(QWidget *window, const QString &list, const QString &text)
{
    auto *widget = window->findChild<QListWidget *>(list);
    if (!widget)
        return nullptr;
    for (int i = 0; i < widget->count(); ++i) {
        if (widget->item(i)->text() == text)
            return widget->item(i);
    }
    return nullptr;
}

// Opens the item's group and clicks the item. False when list or item do not exist.
inline bool click(QWidget *window, const QString &list, const QString &text)
{
    QListWidgetItem *found = item(window, list, text);
    auto *bar = window->findChild<QToolBox *>(QStringLiteral("fcOutBar_main"));
    if (!found || !bar)
        return false;
    QListWidget *widget = found->listWidget();
    bar->setCurrentWidget(widget);
    QApplication::processEvents();
    widget->scrollToItem(found);
    const QRect rect = widget->visualItemRect(found);
    if (!rect.isValid())
        return false;
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
}

// Clicks the toolbar button of that object name. False when there is none.
inline bool clickButton(QWidget *window, const QString &name)
{
    auto *button = window->findChild<QToolButton *>(name);
    if (!button)
        return false;
    button->click();
    return true;
}

} // namespace NavigationDriver
