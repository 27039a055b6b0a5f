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
//
// ADDING A WINDOW, DIALOG OR PAGE TO THE TEXT-FIT TABLE
// The table is rows() in tests/ui/tst_ui_textfit.cpp: one row per window, each row run on
// the program as it starts (fresh program folder, TfrmUmain shown at its start size on a
// 1366 x 768 screen, the super user logged in, so every navigation item is there).
//  1. A page opened from the navigation bar needs no row of its own: every entry of
//     Navigation::items() is a row already ("navigation <group>/<item>"), clicked as the
//     operator clicks it, and the main window is measured with the page in its display
//     area (every tab of the page included). Adding the entry to Navigation's tables is
//     all it takes.
//  2. A window or dialog that the page opens (settings, confirmation, progress, list):
//     add one line in the section "Windows of the added features" of rows():
//        t.push_back({QStringLiteral("TfrmBackupRestore"), opens<TfrmBackupRestore>()});
//     opens<W>() makes W with the main window as its parent and shows it; a window whose
//     constructor takes more (a family, settings, a choice) gets a lambda instead:
//        t.push_back({QStringLiteral("TfrmCentralSetup"), [](Rig &rig) -> QWidget * {
//                         return shown(rig.keep(new TfrmCentralSetup(rig.core->settings(), rig.main.get())));
//                     }});
//     Return the top-level window to measure, after putting it in the state worth
//     checking (a mode chosen, a list filled, a notice posted: the state with the
//     longest texts); return nullptr when it cannot be opened (the row then fails).
//     A window that changes its texts by state gets a row per state (see addBatchRows).
//  3. A notice of the status bar's notice area: post it in postNotices() of that file
//     (the "notice area" and "NoticeListDialog" rows measure it).
//  4. Size the window so that its texts fit at the platform's font (sizeHint()s, column
//     widths from QFontMetrics of the titles), never by shortening the texts. The row
//     fails with one line per text: where (object names), kind, text, pixels needed and
//     given. Run it as `ctest -R tst_ui_textfit` (both the C and the Chinese locale).
// A suite of its own can check a window the same way with problems(window), which is
// empty when every text fits and the window fits the screen.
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

// Everything wrong with the window as it stands, one line each: oversize() first, then
// each text of misfitsOnEveryTab(). Empty when the window is right.
QStringList problems(QWidget *window, QSize screen = TargetScreen);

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
