/*
 * Finds texts that do not fit the room their widgets give them. A Checker walks the visible
 * widgets of a window, picks a measurement by each widget's type, asks the widget's style for the
 * rectangle its text gets, and collects a Misfit for text that is too wide or too tall, already
 * elided, or cut off by its parents. misfitsOnEveryTab repeats the walk on every choosable page of
 * tab widgets and tool boxes, letting events settle after each switch and restoring the page each
 * had. Further helpers report a window larger than a screen, list the fonts that draw a text and
 * its missing characters, and give the offscreen platform a screen of TargetScreen's size.
 */
#include "TextFit.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace TextFit {
namespace {

// U+2026, the one-character ellipsis; its presence in shown text is taken as a sign of elision.
const QChar Ellipsis(0x2026);

QString nameOf(const QWidget *w)
{
    // Names starting with qt_ belong to Qt's internal widgets; they, like unnamed widgets, fall
    // back to the class name.
    const QString name = w->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
        return name;
    return QString::fromLatin1(w->metaObject()->className());
}

// The widget's path below the window: the window's name, then the named widgets on the
// way down (at most three), then the widget itself.
QString pathOf(const QWidget *w, const QWidget *window)
{
    QStringList names;
    // Names are prepended while walking up, so they end up top-down; once three are held, higher
    // ones are skipped, so the three nearest survive: W/A/B/C/D above X gives "W/B/C/D/X".
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        const QString name = p->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && names.size() < 3)
            names.prepend(name);
    }
    names.prepend(nameOf(window));
    if (w != window)
        names.append(nameOf(w));
    return names.join(QLatin1Char('/'));
}

// How much of the widget's width its parents cut off, up to the window or to the viewport
// of a scroll area (what lies beyond a viewport can be scrolled into sight).
int hiddenWidth(const QWidget *w, const QWidget *window)
{
    // The widget's rectangle in window coordinates is intersected with each ancestor's in turn;
    // what is left is the visible part, e.g. a 200 px label in a 150 px parent leaves 150 px and
    // returns 50.
    QRect visible(w->mapTo(window, QPoint(0, 0)), w->size());
    const int full = visible.width();
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        // The test looks at p's parent, so a scroll area's viewport is not intersected itself and
        // content scrolled out of sight is not counted as cut.
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            break;
        visible &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window)
            break;
    }
    // A widget wholly outside its ancestors counts as fully hidden.
    return visible.isEmpty() ? full : full - visible.width();
}

// Holds the window that paths are relative to and the misfits found so far; walk() is the entry
// point and visit() chooses the check by type.
struct Checker
{
    const QWidget *window;
    QList<Misfit> found;

    void add(const QWidget *w, const QString &kind, const QString &text, int needed, int given,
             const QString &why = QString())
    {
        Misfit m;
        m.where = pathOf(w, window);
        m.kind = kind;
        m.text = text;
        m.needed = needed;
        m.given = given;
        m.why = why;
        found.append(m);
    }

    // Width check of one text; `given` is what the style leaves for the text.
    void measure(const QWidget *w, const QString &kind, const QString &text, int needed, int given)
    {
        // Text already holding an ellipsis is reported as elided without comparing widths.
        if (text.contains(Ellipsis)) {
            add(w, kind, text, needed, given, QStringLiteral("elided"));
            return;
        }
        const int cut = hiddenWidth(w, window);
        // Too wide for the style's room is reported first; text that fits there but not in what
        // the parents leave visible is blamed on the parent, with given reduced by the cut: needed
        // 90, given 100, cut 20 gives 90 > 80, reported with 80.
        if (needed > given)
            add(w, kind, text, needed, given);
        else if (cut > 0 && needed > given - cut)
            add(w, kind, text, needed, given - cut, QStringLiteral("cut by its parent"));
    }

    void label(const QLabel *l)
    {
        const QString text = l->text();
        if (text.isEmpty())
            return;
        // The rectangle QLabel lays its text into: contents, margin, and the indent of a
        // framed label on the side its text is aligned to.
        QRect cr = l->contentsRect();
        const int margin = l->margin();
        cr.adjust(margin, margin, -margin, -margin);
        const Qt::Alignment align = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
        int indent = l->indent();
        // A negative indent on a framed label becomes half the width of an "x" less the margin;
        // the indent then narrows only the sides the alignment names.
        if (indent < 0 && l->frameWidth())
            indent = l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
        if (indent > 0) {
            if (align & Qt::AlignLeft)
                cr.setLeft(cr.left() + indent);
            if (align & Qt::AlignRight)
                cr.setRight(cr.right() - indent);
            if (align & Qt::AlignTop)
                cr.setTop(cr.top() + indent);
            if (align & Qt::AlignBottom)
                cr.setBottom(cr.bottom() - indent);
        }
        // AutoText counts as rich when Qt::mightBeRichText says so; rich text is measured by
        // laying it out in a QTextDocument with the label's font and no document margin.
        const bool rich = l->textFormat() == Qt::RichText
            || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        QSize needed;
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(text);
            // With word wrap the document is bounded to the label's width, so idealWidth gives the
            // widest wrapped line and the height covers every line.
            if (l->wordWrap())
                doc.setTextWidth(cr.width());
            needed = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
        } else {
            // TextShowMnemonic, set only when a buddy is set, measures "&Name" without its marker.
            int flags = l->buddy() ? int(Qt::TextShowMnemonic) : 0;
            if (l->wordWrap())
                flags |= Qt::TextWordWrap;
            const QFontMetrics fm = l->fontMetrics();
            // The wrap box is as wide as the room and very tall, so boundingRect reports how tall
            // the wrapped lines get.
            needed = l->wordWrap() ? fm.boundingRect(QRect(0, 0, cr.width(), 100000), flags, text).size()
                                   : fm.size(flags, text);
        }
        measure(l, QStringLiteral("label"), text, needed.width(), cr.width());
        // Text that wraps, or stands on several lines, needs the height of its lines.
        const bool lines = l->wordWrap() || text.contains(QLatin1Char('\n'));
        // Height is checked only for wrapped or multi-line text; a single line is checked for
        // width alone.
        if (lines && needed.height() > cr.height())
            add(l, QStringLiteral("label"), text, needed.height(), cr.height(),
                QStringLiteral("its lines need more height"));
    }

    static int iconRoom(const QAbstractButton *b)
    {
        // An icon takes its width plus 4 px of spacing from the text's room.
        return b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    }

    void pushButton(const QPushButton *b)
    {
        if (b->text().isEmpty())
            return;
        // The option carries the flat, menu and default features so the contents rectangle the
        // style returns reflects this button's variant.
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        if (b->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (b->menu())
            opt.features |= QStyleOptionButton::HasMenu;
        if (b->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (b->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect cr = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        int needed = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width() + iconRoom(b);
        // A menu button's indicator needs its own width inside the same contents rectangle.
        if (b->menu())
            needed += b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b);
        measure(b, QStringLiteral("button"), b->text(), needed, cr.width());
    }

    void checkable(const QAbstractButton *b, QStyle::SubElement contents, const QString &kind)
    {
        if (b->text().isEmpty())
            return;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        // The contents sub-element is the part beside the indicator, so the check mark or radio
        // circle is already left out of the room.
        const QRect cr = b->style()->subElementRect(contents, &opt, b);
        const int needed = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width() + iconRoom(b);
        measure(b, kind, b->text(), needed, cr.width());
    }

    void toolButton(const QToolButton *b)
    {
        Qt::ToolButtonStyle style = b->toolButtonStyle();
        // A button that follows the style resolves its actual style through the style hint.
        if (style == Qt::ToolButtonFollowStyle)
            style = Qt::ToolButtonStyle(b->style()->styleHint(QStyle::SH_ToolButtonStyle, nullptr, b));
        // A button without an icon shows its text whatever its style.
        const bool hasIcon = !b->icon().isNull();
        if (!hasIcon)
            style = Qt::ToolButtonTextOnly;
        // Empty text, icon-only and arrow buttons show no text to measure.
        if (b->text().isEmpty() || style == Qt::ToolButtonIconOnly || b->arrowType() != Qt::NoArrow)
            return;
        // A button made for an action shows the action's text without a trailing "...":
        // the text the action has is the one the user is meant to read.
        if (const QAction *action = b->defaultAction()) {
            QString full = action->text();
            // Mnemonics are stripped before comparing: "&&" is parked as 0x01 while single & marks
            // are dropped, then restored as one literal &, so "Save && &Close..." becomes "Save &
            // Close...".
            full.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
            full.replace(QChar(0x01), QLatin1Char('&'));
            for (const QString &dots : {QStringLiteral("..."), QString(Ellipsis)}) {
                // The button's text equals the action's minus trailing dots; this is reported with
                // zero widths, so toString leaves out the pixel part.
                if (full == b->text() + dots) {
                    add(b, QStringLiteral("tool button"), full, 0, 0,
                        QStringLiteral("shown as \"%1\"").arg(b->text()));
                    return;
                }
            }
        }
        QStyleOptionToolButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        opt.toolButtonStyle = style;
        opt.subControls = QStyle::SC_ToolButton;
        // With MenuButtonPopup the menu sub-control is requested, so the SC_ToolButton rectangle
        // read below is the part beside the menu arrow.
        if (b->menu() || b->popupMode() == QToolButton::MenuButtonPopup) {
            if (b->popupMode() == QToolButton::MenuButtonPopup) {
                opt.subControls |= QStyle::SC_ToolButtonMenu;
                opt.features |= QStyleOptionToolButton::MenuButtonPopup;
            } else {
                opt.features |= QStyleOptionToolButton::HasMenu;
            }
        }
        const QRect button = b->style()->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButton, b);
        const int fw = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
        // The room is the button less a frame width on each side, and less the icon and 4 px when
        // text stands beside it: 80 px, frame 2, a 16 px icon give 80 - 4 - 20 = 56.
        int given = button.width() - 2 * fw;
        if (hasIcon && style == Qt::ToolButtonTextBesideIcon)
            given -= b->iconSize().width() + 4;
        const int needed = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
        measure(b, QStringLiteral("tool button"), b->text(), needed, given);
    }

    // A title of a tool box (the navigation bar's groups): the style elides what does not
    // fit into the tab's label area.
    void toolBoxTitle(const QAbstractButton *b, const QToolBox *box)
    {
        // The page is found by matching its title text, so the first page with this title counts;
        // -1 means no match, and the title is then treated as not selected.
        const int index = [&] {
            for (int i = 0; i < box->count(); ++i) {
                if (box->itemText(i) == b->text())
                    return i;
            }
            return -1;
        }();
        if (b->text().isEmpty())
            return;
        QStyleOptionToolBox opt;
        opt.initFrom(b);
        opt.rect = b->rect();
        opt.text = b->text();
        opt.icon = b->icon();
        const bool selected = index >= 0 && index == box->currentIndex();
        if (selected)
            opt.state |= QStyle::State_Selected;
        const QStyle *style = box->style();
        const QRect cr = style->subElementRect(QStyle::SE_ToolBoxTabContents, &opt, box);
        int given = 0;
        const int small = style->pixelMetric(QStyle::PM_SmallIconSize, &opt, box);
        if (b->icon().isNull()) {
            // Without an icon the label area loses 4 px on the left and 8 px on the right; with
            // one, for a 200 px area at x 0 and 16 px icons, the icon box ends at 25 and 200 - 25
            // - 4 = 171 px remain.
            given = cr.adjusted(4, 0, -8, 0).width();
        } else {
            const QRect ir(cr.left() + 4, cr.top(), small + 4 + 2, small);
            given = cr.width() - ir.right() - 4;
        }
        QFont font = b->font();
        // A selected title is measured bold when the style's hint says selected titles are bold,
        // since bold text is wider.
        if (selected && style->styleHint(QStyle::SH_ToolBox_SelectedPageTitleBold, &opt, box))
            font.setBold(true);
        const int needed = QFontMetrics(font).horizontalAdvance(b->text());
        measure(b, QStringLiteral("navigation title"), b->text(), needed, given);
    }

    void groupBox(const QGroupBox *g)
    {
        if (g->title().isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g->isFlat())
            opt.features |= QStyleOptionFrame::Flat;
        // The style lays the title out from its label rectangle on (some styles size that
        // rectangle to the glyphs' ink): the title runs from there to the box's edge.
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const int needed = g->fontMetrics().size(Qt::TextShowMnemonic, g->title()).width();
        // A label rectangle starting left of the box counts from 0, so the room never exceeds the
        // box's width.
        const int given = g->width() - qMax(label.left(), 0);
        measure(g, QStringLiteral("group box"), g->title(), needed, given);
    }

    void tabBar(const QTabBar *bar)
    {
        const QStyle *style = bar->style();
        // PM_TabBarTabHSpace is added to each tab's text width as the padding the tab needs around
        // its text.
        const int hframe = style->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i) || bar->tabText(i).isEmpty())
                continue;
            const QRect r = bar->tabRect(i);
            int needed = bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(i)).width() + hframe;
            if (!bar->tabIcon(i).isNull())
                needed += bar->iconSize().width() + 4;
            // A tab pushed beyond the bar hides behind the scroll arrows.
            const int shown = r.intersected(bar->rect()).width();
            // A tab only partly inside the bar is reported against its own width, without
            // measuring its text.
            if (shown < r.width())
                add(bar, QStringLiteral("tab"), bar->tabText(i), r.width(), shown,
                    QStringLiteral("the bar is too narrow for its tabs"));
            else
                measure(bar, QStringLiteral("tab"), bar->tabText(i), needed, r.width());
        }
    }

    void header(const QHeaderView *h)
    {
        const QAbstractItemModel *model = h->model();
        if (!model)
            return;
        const QStyle *style = h->style();
        const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        const int count = h->count();
        const bool across = h->orientation() == Qt::Horizontal;
        // A view that cannot scroll sideways shows only what lies inside it.
        const auto *view = qobject_cast<const QAbstractScrollArea *>(h->parentWidget());
        // Clipping applies only to a horizontal header in a scroll area whose horizontal scroll
        // bar is always off.
        const bool clipped = across && view && view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        const int viewWidth = h->viewport()->width();
        // A grid that stretches its columns to its edge is meant to show them whole: its
        // last column must not be cut by that edge.
        const bool stretching = count > 0
            && (h->stretchLastSection() || h->sectionResizeMode(h->logicalIndex(count - 1)) == QHeaderView::Stretch);
        if (across && stretching) {
            int last = -1;
            // Visual positions are scanned from the end for the last section that is not hidden,
            // kept as its logical index.
            for (int v = count - 1; v >= 0 && last < 0; --v) {
                if (!h->isSectionHidden(h->logicalIndex(v)))
                    last = h->logicalIndex(v);
            }
            const int left = last >= 0 ? h->sectionViewportPosition(last) : 0;
            // Reported only when that section starts inside the viewport and runs past its edge:
            // left 300, size 120, viewport 400 gives 100 px.
            if (last >= 0 && left < viewWidth && left + h->sectionSize(last) > viewWidth)
                add(h, QStringLiteral("header"), model->headerData(last, Qt::Horizontal).toString().simplified(),
                    h->sectionSize(last), viewWidth - left, QStringLiteral("the last column is cut by the grid's edge"));
        }
        // Sections are taken by logical index; hidden or zero-size ones show nothing.
        for (int s = 0; s < count; ++s) {
            if (h->isSectionHidden(s) || h->sectionSize(s) <= 0)
                continue;
            const QString text = model->headerData(s, h->orientation(), Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty())
                continue;
            const QVariant fontData = model->headerData(s, h->orientation(), Qt::FontRole);
            const QFont font = fontData.isValid() ? qvariant_cast<QFont>(fontData) : h->font();
            const QFontMetrics fm(font);
            // A stacked header stands on several lines: its widest line counts.
            int needed = 0;
            for (const QString &line : text.split(QLatin1Char('\n')))
                needed = qMax(needed, fm.horizontalAdvance(line));
            // A vertical header's labels get the header's whole width.
            int size = across ? h->sectionSize(s) : h->width();
            if (clipped) {
                const int left = h->sectionViewportPosition(s);
                // The section is clipped to the viewport's span from 0 to viewWidth: left -30,
                // size 100, view 400 leaves 70 px.
                size = qMax(0, qMin(left + size, viewWidth) - qMax(left, 0));
            }
            int given = size - 2 * margin;
            // The sorted column also loses half the header's height plus two margins for the sort
            // arrow: height 24, margin 4 take 12 + 8 = 20 px.
            if (h->isSortIndicatorShown() && h->sortIndicatorSection() == s && across)
                given -= h->height() / 2 + 2 * margin;
            // Headers bypass measure(), so no parent-cut check applies; only text that is not
            // elided is simplified before it is reported.
            if (text.contains(Ellipsis))
                add(h, QStringLiteral("header"), text, needed, given, QStringLiteral("elided"));
            else if (needed > given)
                add(h, QStringLiteral("header"), text.simplified(), needed, given);
        }
    }

    // The items of a list shown as icons (the navigation bar's items): a text wider than
    // its item is elided.
    void iconList(const QListView *view)
    {
        const QAbstractItemModel *model = view->model();
        if (!model)
            return;
        // Each item's text room is its visual rectangle less the focus-frame margin plus 1 px on
        // both sides.
        const int textMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            const QModelIndex index = model->index(r, view->modelColumn(), view->rootIndex());
            if (view->isRowHidden(r))
                continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            const QRect rect = view->visualRect(index);
            if (text.isEmpty() || rect.isEmpty())
                continue;
            const QVariant fontData = index.data(Qt::FontRole);
            const QFont font = fontData.isValid() ? qvariant_cast<QFont>(fontData) : view->font();
            const int needed = QFontMetrics(font).horizontalAdvance(text);
            const int given = rect.width() - 2 * textMargin;
            if (needed > given)
                add(view, QStringLiteral("navigation item"), text, needed, given);
        }
    }

    void toolBar(const QToolBar *bar)
    {
        // Buttons that do not fit go behind the extension arrow, out of sight.
        for (const QToolButton *b : bar->findChildren<const QToolButton *>(Qt::FindDirectChildrenOnly)) {
            // A visible extension button is reported with no text and zero widths.
            if (b->objectName() == QLatin1String("qt_toolbar_ext_button") && b->isVisible())
                add(bar, QStringLiteral("tool button"), QString(), 0, 0,
                    QStringLiteral("some buttons are hidden behind the extension arrow"));
        }
    }

    void visit(const QWidget *w)
    {
        if (auto *l = qobject_cast<const QLabel *>(w)) {
            // Labels showing a pixmap or a movie have no text to measure.
            if (!l->pixmap().isNull() || l->movie())
                return;
            label(l);
        } else if (auto *b = qobject_cast<const QPushButton *>(w)) {
            pushButton(b);
        } else if (auto *c = qobject_cast<const QCheckBox *>(w)) {
            checkable(c, QStyle::SE_CheckBoxContents, QStringLiteral("check box"));
        } else if (auto *r = qobject_cast<const QRadioButton *>(w)) {
            checkable(r, QStyle::SE_RadioButtonContents, QStringLiteral("radio button"));
        } else if (auto *t = qobject_cast<const QToolButton *>(w)) {
            toolButton(t);
        } else if (auto *a = qobject_cast<const QAbstractButton *>(w)) {
            // The specific button types above are QAbstractButtons too, so only other buttons get
            // here, and only those whose parent is a QToolBox are checked, as titles.
            if (auto *box = qobject_cast<const QToolBox *>(a->parentWidget()))
                toolBoxTitle(a, box);
        } else if (auto *g = qobject_cast<const QGroupBox *>(w)) {
            groupBox(g);
        } else if (auto *bar = qobject_cast<const QTabBar *>(w)) {
            tabBar(bar);
        } else if (auto *h = qobject_cast<const QHeaderView *>(w)) {
            header(h);
        } else if (auto *v = qobject_cast<const QListView *>(w)) {
            if (v->viewMode() == QListView::IconMode)
                iconList(v);
        } else if (auto *tb = qobject_cast<const QToolBar *>(w)) {
            toolBar(tb);
        }
    }

    void walk(const QWidget *w)
    {
        // An invisible widget is skipped with its whole subtree, and children that are windows of
        // their own are not entered.
        if (!w->isVisible())
            return;
        visit(w);
        for (const QObject *child : w->children()) {
            if (auto *cw = qobject_cast<const QWidget *>(child); cw && !cw->isWindow())
                walk(cw);
        }
    }
};

// Every page control under w whose tabs the user can choose, outermost first.
QList<QWidget *> pageControls(QWidget *w)
{
    // findChildren searches the whole subtree, so nested controls are found too; hidden ones,
    // those in other windows and those with a single page are left out.
    QList<QWidget *> found;
    for (QWidget *c : w->findChildren<QWidget *>()) {
        if (c->window() != w->window() || !c->isVisible())
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(c)) {
            if (tabs->tabBar()->isVisible() && tabs->count() > 1)
                found.append(c);
        } else if (auto *box = qobject_cast<QToolBox *>(c); box && box->count() > 1) {
            found.append(c);
        }
    }
    return found;
}

void collectOnEveryTab(QWidget *window, QWidget *root, QList<Misfit> &all, QSet<QWidget *> &done)
{
    for (QWidget *control : pageControls(root)) {
        // done keeps a control from being cycled twice, since nested controls turn up again when
        // their outer page is searched.
        if (done.contains(control))
            continue;
        done.insert(control);
        auto *tabs = qobject_cast<QTabWidget *>(control);
        auto *box = qobject_cast<QToolBox *>(control);
        const int count = tabs ? tabs->count() : box->count();
        const int start = tabs ? tabs->currentIndex() : box->currentIndex();
        // QPointer stops the loop if a page switch destroys the control, and the start page is
        // then not restored.
        const QPointer<QWidget> keep(control);
        for (int i = 0; i < count && keep; ++i) {
            // The starting page was already checked by the caller's walk; hidden tabs and disabled
            // tool-box items cannot be chosen.
            if (i == start || (tabs && !tabs->isTabVisible(i)) || (box && !box->isItemEnabled(i)))
                continue;
            tabs ? tabs->setCurrentIndex(i) : box->setCurrentIndex(i);
            // Layouts and stretched headers settle in posted events and zero timers.
            QCoreApplication::processEvents();
            QWidget *page = tabs ? tabs->widget(i) : box->widget(i);
            // Each page gets a fresh Checker, with paths still relative to the window, and its own
            // page controls are cycled before the next page.
            Checker c{window, {}};
            c.walk(page);
            all += c.found;
            collectOnEveryTab(window, page, all, done);
        }
        if (keep)
            tabs ? tabs->setCurrentIndex(start) : box->setCurrentIndex(start);
    }
}

} // namespace

QString Misfit::toString() const
{
    QString line = QStringLiteral("%1 (%2) \"%3\"").arg(where, kind, text);
    if (!why.isEmpty())
        line += QStringLiteral(": ") + why;
    // Widths are shown only when one is positive, so misfits added with 0 and 0 end with their
    // reason alone.
    if (needed > 0 || given > 0)
        line += QStringLiteral(": needs %1 px, has %2").arg(needed).arg(given);
    return line;
}

QList<Misfit> misfits(const QWidget *window)
{
    // Only what is shown now is checked: the current page of each tab widget and tool box.
    Checker c{window, {}};
    c.walk(window);
    return c.found;
}

QList<Misfit> misfitsOnEveryTab(QWidget *window)
{
    // The current pages come from the plain walk; collectOnEveryTab adds the others.
    QList<Misfit> all = misfits(window);
    QSet<QWidget *> done;
    collectOnEveryTab(window, window, all, done);
    return all;
}

QString oversize(const QWidget *window, QSize screen)
{
    const QSize size = window->frameGeometry().size();
    // Both dimensions must fit; frameGeometry includes the window frame.
    if (size.width() <= screen.width() && size.height() <= screen.height())
        return QString();
    return QStringLiteral("%1 is %2 x %3, larger than the screen's %4 x %5")
        .arg(nameOf(window))
        .arg(size.width())
        .arg(size.height())
        .arg(screen.width())
        .arg(screen.height());
}

QStringList describe(const QList<Misfit> &misfits)
{
    QStringList lines;
    for (const Misfit &m : misfits)
        lines.append(m.toString());
    return lines;
}

QStringList problems(QWidget *window, QSize screen)
{
    QStringList lines;
    const QString tooLarge = oversize(window, screen);
    if (!tooLarge.isEmpty())
        lines.append(tooLarge);
    // The size line, if any, comes first, then one line per misfit across every page.
    return lines + describe(misfitsOnEveryTab(window));
}

namespace {

QList<QRawFont> fontsOf(const QString &text, const QFont &font)
{
    // The text is laid out as a single line, so each glyph run names the raw font that actually
    // draws it, fallback fonts included.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QRawFont> fonts;
    for (const QGlyphRun &run : layout.glyphRuns())
        fonts.append(run.rawFont());
    return fonts;
}

} // namespace

QStringList familiesOf(const QString &text, const QFont &font)
{
    QStringList families;
    for (const QRawFont &raw : fontsOf(text, font)) {
        // Each family is listed once, in the order the runs first use it.
        if (!families.contains(raw.familyName()))
            families.append(raw.familyName());
    }
    return families;
}

QString missingCharacters(const QString &text, const QFont &font)
{
    const QList<QRawFont> fonts = fontsOf(text, font);
    QString missing;
    for (const QChar c : text) {
        // A character is missing when none of the fonts used for the text supports it; every
        // occurrence is appended.
        const bool found = std::any_of(fonts.begin(), fonts.end(),
                                       [c](const QRawFont &raw) { return raw.supportsCharacter(c); });
        if (!found)
            missing.append(c);
    }
    return missing;
}

void useTargetScreen()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A platform other than offscreen named in QT_QPA_PLATFORM is left alone; unset or plain
    // offscreen gets the configured screen.
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    // The offscreen platform reads its screens from a JSON file named on the platform's
    // command line; the file must outlive the application object.
    static std::unique_ptr<QTemporaryFile> config;
    // Being static, the file lives until static destruction; a second call replaces it, and
    // QTemporaryFile removes the previous file.
    config = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/kelvan-screen-XXXXXX.json"));
    // If the file cannot be opened, the environment stays as it was.
    if (!config->open())
        return;
    // A single screen of TargetScreen's size at 96 DPI with device pixel ratio 1, so one logical
    // pixel is one target pixel.
    config->write(QStringLiteral(R"({"screens": [{"name": "target", "x": 0, "y": 0, "width": %1, "height": %2,
 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                      .arg(TargetScreen.width())
                      .arg(TargetScreen.height())
                      .toUtf8());
    config->flush();
    // The platform reads this variable when the application object is made, so this must run
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config->fileName()));
}

} // namespace TextFit

