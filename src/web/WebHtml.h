#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The pieces the web pages are made of: plain HTML with one style sheet and at most a few
// lines of script, all inside the page (no file is fetched besides the page itself), so
// that the pages work on a phone and under a strict Content-Security-Policy.
//
// Every text that comes from the databases, a request or an operator goes through esc();
// the pages never build markup from such text any other way.
namespace WebHtml {

// Text as HTML: & < > " ' replaced by their entities.
QString esc(const QString &text);

// One entry of the bar at the top of every page.
struct NavLink
{
    QString href;
    QString text;
};

struct PageFrame
{
    QString title;            // the page's Chinese title
    QString active;           // the href of the current page (shown as such in the bar)
    QList<NavLink> links;     // the pages the operator may see
    QString operatorName;     // empty: no bar with the logout button (the login page)
    QByteArray nonce;         // the script nonce of this response (Content-Security-Policy)
    QString script;           // the page's own script, without <script> tags; may be empty
    int refreshSeconds = 0;   // > 0: reload by <meta refresh> where script is off
};

// The whole page around body (body is markup made by these helpers).
QByteArray page(const PageFrame &frame, const QString &body);

// A table: the titles, then one row of cells each (cells are markup: pass esc() text).
// rowAttributes[i], when given, is put into the <tr> of row i (e.g. data-id="12").
QString table(const QStringList &titles, const QList<QStringList> &rows, const QString &id = QString(),
              const QStringList &rowAttributes = {}, const QStringList &footer = {});

// A bar chart of per-hour figures as inline SVG: two bars per hour (calls and amount),
// each series scaled to its own largest value; titles give the exact figures.
QString hourChart(const QList<qint64> &calls, const QList<qint64> &cents);

// The Content-Security-Policy of a page answered with this script nonce.
QByteArray contentSecurityPolicy(const QByteArray &nonce);

} // namespace WebHtml
