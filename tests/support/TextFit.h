#pragma once

// Finds the texts of a window that get less room than they need: each label, button,
// check box, radio button, tool button, group-box title, tab, header section, navigation
// title and status panel that is shown now is measured with the font it is drawn with
// (its own font metrics, CJK fall-back included) against the width the style gives its
// text. Grid data cells are left out. Only for suites that link the windows (kelvan_ui):
// this file and TextFit.cpp form the library kelvan_testsupport_ui.
//
// A window is checked as it stands: hidden widgets, pages not shown and closed groups are
// left out, so a test opens what it wants checked first (misfitsOnEveryTab() opens each
// page of the window's page controls in turn).

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QFont;
class QWidget;

namespace TextFit {

// The screen the program is made for.
inline constexpr QSize TargetScreen{1366, 768};

// One text that does not fit.
struct Misfit
{
    QString where;  // the widget's path of object names (class names where unnamed)
    QString kind;   // "label", "button", "check box", "radio button", "tool button",
                    // "group box", "tab", "header", "navigation title", "navigation item"
    QString text;   // the text as it should be shown
    int needed = 0; // pixels the text takes
    int given = 0;  // pixels it is given
    QString why;    // set when the text is cut another way (elided, cut by its parent)

    QString toString() const;
};

// Every text of the window's shown widgets that does not fit, in widget order.
QList<Misfit> misfits(const QWidget *window);

// The same for every page of every page control (tab widget, tool box) whose tabs the
// user can choose: each page is made current in turn, and the first page again at the
// end. Pages behind hidden tab bars are left as they are.
QList<Misfit> misfitsOnEveryTab(QWidget *window);

// Why the window is larger than the screen (its frame included); empty when it fits.
QString oversize(const QWidget *window, QSize screen = TargetScreen);

QStringList describe(const QList<Misfit> &misfits);

// The font families a text is drawn with in that font (fall-backs included), as the
// platform's font matching picks them.
QStringList familiesOf(const QString &text, const QFont &font);
// The characters of the text that none of those fonts has (drawn as stand-in boxes).
QString missingCharacters(const QString &text, const QFont &font);

// Call first in main(), before the application object exists: when the tests run
// offscreen (the default), the offscreen screen is made the target screen (1366 × 768 at
// 96 dpi) instead of the platform's 800 × 600, so that windows start as they would on it.
void useTargetScreen();

} // namespace TextFit
