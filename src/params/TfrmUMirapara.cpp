/*
 * Keeps the parameter window's pages in a QTabWidget, with m_pages mapping each page number to its
 * widget. The constructor fills every number with a placeholder. setPage swaps a page in at its
 * number, and insertPage keeps the tabs ordered by number. currentPage, showPage and showOnlyPage
 * translate between numbers and the current tab.
 */
#include "params/TfrmUMirapara.h"

#include "params/PlaceholderPage.h"

#include "params/extensions/ExtensionsPage.h"
#include "params/system/SystemParamsPage.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmUMirapara::TfrmUMirapara(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmUMirapara"));
    m_pageOption = new QTabWidget(this);
    m_pageOption->setObjectName(QStringLiteral("PageOption"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pageOption);
    // Every number starts with a placeholder; the family that builds the page replaces it.
    for (int number = 0; number < PageCount; ++number)
        setPage(number, new PlaceholderPage(pageTitle(number)));
}

QString TfrmUMirapara::pageTitle(int number)
{
    static const char16_t *const titles[] = {
        u"分机参数", u"帐号参数", u"中继参数", u"综合参数", u"字头管理", u"押金策略", u"夜服时段",
        u"折价时段", u"虚拟路由", u"等级定义", u"本机费率", u"话单字头", u"原始话单无效话单",
    };
    // The compile-time check keeps the title list and PageCount the same length.
    static_assert(sizeof(titles) / sizeof(titles[0]) == PageCount);
    if (number < 0 || number >= PageCount)
        return QString();
    return QString::fromUtf16(titles[number]);
}

void TfrmUMirapara::setPage(int number, QWidget *page, const QString &title)
{
    if (!page)
        return;
    // An existing page loses its tab and is deleted through deleteLater, which defers deletion to
    // the event loop. When it was the current tab, the replacement is made current so that the
    // view stays on the same number.
    if (QWidget *old = m_pages.value(number, nullptr)) {
        const bool wasCurrent = m_pageOption->currentWidget() == old;
        m_pageOption->removeTab(m_pageOption->indexOf(old));
        old->deleteLater();
        m_pages.remove(number);
        if (wasCurrent) {
            insertPage(number, page, title);
            m_pageOption->setCurrentWidget(page);
            return;
        }
    }
    insertPage(number, page, title);
}

void TfrmUMirapara::insertPage(int number, QWidget *page, const QString &title)
{
    // The tab goes after every page with a smaller number.
    int position = 0;
    // m_pages is a QMap, so its keys iterate in ascending order, and counting the smaller keys
    // gives the tab index. For example, with pages 0, 3 and 5 present, number 4 goes to position
    // 2.
    for (auto it = m_pages.constBegin(); it != m_pages.constEnd() && it.key() < number; ++it)
        ++position;
    m_pages.insert(number, page);
    m_pageOption->insertTab(position, page, title.isEmpty() ? pageTitle(number) : title);
}

int TfrmUMirapara::currentPage() const
{
    QWidget *current = m_pageOption->currentWidget();
    for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it) {
        if (it.value() == current)
            return it.key();
    }
    return -1;
}

bool TfrmUMirapara::showPage(int number)
{
    QWidget *p = page(number);
    if (!p)
        return false;
    m_pageOption->setCurrentWidget(p);
    return true;
}

bool TfrmUMirapara::showOnlyPage(int number)
{
    setTabsVisible(false);
    return showPage(number);
}

void TfrmUMirapara::setTabsVisible(bool visible)
{
    m_pageOption->tabBar()->setVisible(visible);
}

bool TfrmUMirapara::tabsVisible() const
{
    // isHidden reports the tab bar's own hidden flag, so this stays true while the whole window is
    // not yet shown.
    return !m_pageOption->tabBar()->isHidden();
}

void TfrmUMirapara::addSystemAndExtensionPages(SystemFamily *system, ExtensionFamily *extensions)
{
    if (extensions)
        setPage(0, new ExtensionsPage(extensions));
    if (system)
        setPage(3, new SystemParamsPage(system));
}
