#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class ExtensionFamily;
class QTabWidget;
class SystemFamily;

// The parameter window: the page control PageOption with one page per family of exchange
// settings, each at its fixed number (0 "分机参数", 1 "帐号参数", 2 "中继参数", 3 "综合参数",
// 4 "字头管理", 5 "押金策略", 6 "夜服时段", 7 "折价时段", 8 "虚拟路由", 9 "等级定义",
// 10 "本机费率", 11 "话单字头", 12 "原始话单无效话单"). Families add their pages with
// setPage(), which replaces the placeholder every number starts with ("本功能尚未提供");
// the tabs keep the order of the numbers whatever the order of adding.
// The navigation opens one page with the tabs hidden, so that the operator stays on it.
class TfrmUMirapara : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PageCount = 13;

    explicit TfrmUMirapara(QWidget *parent = nullptr);

    // The title of a page number (the list above); empty for another number.
    static QString pageTitle(int number);

    // Puts a page at its number, replacing (and deleting) a page that had that number.
    // The window takes ownership. An empty title uses pageTitle(number).
    void setPage(int number, QWidget *page, const QString &title = QString());
    QWidget *page(int number) const { return m_pages.value(number, nullptr); }
    // The number of the page shown, -1 when there is none.
    int currentPage() const;

    // Makes the page current; false when there is no page with that number.
    bool showPage(int number);
    // Hides the tabs and shows only that page.
    bool showOnlyPage(int number);
    void setTabsVisible(bool visible);
    bool tabsVisible() const;

    // Adds the pages of the system and extension families (3 "综合参数", 0 "分机参数").
    void addSystemAndExtensionPages(SystemFamily *system, ExtensionFamily *extensions);

    QTabWidget *pageOption() const { return m_pageOption; }

private:
    void insertPage(int number, QWidget *page, const QString &title);

    QTabWidget *m_pageOption;
    QMap<int, QWidget *> m_pages;
};
