/*
 * Builds the HTML of the web view. esc escapes text, and page wraps a body in a full UTF-8
 * document with the inline stylesheet, an optional header with links and a logout form, and an
 * optional script carrying a nonce. contentSecurityPolicy builds the matching header value, and
 * its nonce must be the one in PageFrame for the script to run. table and hourChart return
 * fragments for a body. page inserts the body unchanged and table inserts cells unchanged, so
 * callers escape any text they place there.
 */
#include "web/WebHtml.h"

#include <algorithm>

namespace WebHtml {

namespace {

// Placed inline in every page's style element, which is why the policy allows style-src
// 'unsafe-inline'.
const char StyleSheet[] = R"css(
*{box-sizing:border-box}
body{margin:0;font-family:"WenQuanYi Micro Hei","Microsoft YaHei",sans-serif;font-size:15px;color:#1d2733;background:#f3f5f8}
header{background:#21486b;color:#fff;padding:.4em .8em;display:flex;flex-wrap:wrap;align-items:center;gap:.3em 1em}
header b{font-size:1.05em;margin-right:.5em}
header a{color:#dbe8f5;text-decoration:none;padding:.25em .2em}
header a.on{color:#fff;border-bottom:2px solid #ffd166}
header form{margin-left:auto;display:flex;align-items:center;gap:.5em}
header button{background:#fff;color:#21486b;border:0;border-radius:3px;padding:.25em .7em;font:inherit;cursor:pointer}
main{padding:.8em;max-width:1100px;margin:0 auto}
h1{font-size:1.25em;margin:.3em 0 .6em}
.box{background:#fff;border:1px solid #d5dce4;border-radius:4px;padding:.7em;margin-bottom:.8em}
.sums{display:flex;flex-wrap:wrap;gap:.5em 1.6em}
.sums div{min-width:7em}
.sums b{display:block;font-size:1.3em}
.scroll{overflow-x:auto}
table{border-collapse:collapse;width:100%;background:#fff}
th,td{border:1px solid #d5dce4;padding:.3em .45em;text-align:left;white-space:nowrap}
th{background:#e8eef4;font-weight:normal}
tfoot td{font-weight:bold;background:#f6f8fa}
td.n{text-align:right}
tr.paid td{color:#7b8794}
.msg{padding:.6em .8em;border-radius:4px;background:#fff4e5;border:1px solid #f0c36d;margin-bottom:.8em}
.err{background:#fdecea;border-color:#e0a09a}
form.q{display:grid;grid-template-columns:repeat(auto-fit,minmax(14em,1fr));gap:.6em}
form.q label{display:flex;flex-direction:column;gap:.2em}
form.q label.c{flex-direction:row;align-items:center;gap:.4em}
input,textarea,select{font:inherit;padding:.3em;border:1px solid #b9c4cf;border-radius:3px}
textarea{min-height:3.5em}
button.go{background:#21486b;color:#fff;border:0;border-radius:3px;padding:.45em 1.2em;font:inherit;cursor:pointer}
.login{max-width:22em;margin:3em auto}
.login label{display:flex;flex-direction:column;gap:.2em;margin-bottom:.7em}
svg{max-width:100%;height:auto}
.legend span{display:inline-block;width:.8em;height:.8em;margin:0 .3em 0 1em;vertical-align:middle}
small{color:#5d6b79}
@media (max-width:600px){body{font-size:14px}main{padding:.5em}}
)css";

} // namespace

// Escapes the five characters that matter in element text and in double- or single-quoted
// attribute values. For example, a<b & "c" becomes a&lt;b &amp; &quot;c&quot;.
QString esc(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c; break;
        }
    }
    return out;
}

// default-src 'none' blocks every resource kind not listed. script-src is added only when a nonce
// is given, so with no nonce no script runs at all.
QByteArray contentSecurityPolicy(const QByteArray &nonce)
{
    QByteArray csp = "default-src 'none'; style-src 'unsafe-inline'; img-src data:; connect-src 'self'; "
                     "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";
    if (!nonce.isEmpty())
        csp += "; script-src 'nonce-" + nonce + "'";
    return csp;
}

QByteArray page(const PageFrame &frame, const QString &body)
{
    QString html;
    html.reserve(body.size() + 4096);
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    // Wrapped in noscript, so only browsers without script follow the meta refresh.
    if (frame.refreshSeconds > 0)
        html += QStringLiteral("<noscript><meta http-equiv=\"refresh\" content=\"%1\"></noscript>")
                    .arg(frame.refreshSeconds);
    html += QStringLiteral("<title>") + esc(frame.title) + QStringLiteral(" - Kelvan</title><style>")
            + QLatin1String(StyleSheet) + QStringLiteral("</style></head><body>");
    // A frame with no operator name gets no header, no links and no logout form.
    if (!frame.operatorName.isEmpty()) {
        html += QStringLiteral("<header><b>Kelvan</b><nav>");
        for (const NavLink &l : frame.links) {
            // A link is marked "on" only when its href equals frame.active exactly.
            html += QStringLiteral("<a href=\"") + esc(l.href) + QLatin1Char('"')
                    + (l.href == frame.active ? QStringLiteral(" class=\"on\"") : QString()) + QLatin1Char('>')
                    + esc(l.text) + QStringLiteral("</a> ");
        }
        // Logout is a POST to the same origin, which form-action 'self' permits.
        html += QStringLiteral("</nav><form method=\"post\" action=\"/logout\"><span id=\"operator\">")
                + esc(frame.operatorName)
                + QStringLiteral("</span><button type=\"submit\" id=\"logout\">退出</button></form></header>");
    }
    html += QStringLiteral("<main>") + body + QStringLiteral("</main>");
    if (!frame.script.isEmpty()) {
        // The script runs only if this nonce matches the one given to contentSecurityPolicy for
        // the same response. Neither the nonce nor the script text is escaped.
        html += QStringLiteral("<script nonce=\"") + QString::fromLatin1(frame.nonce) + QStringLiteral("\">")
                + frame.script + QStringLiteral("</script>");
    }
    html += QStringLiteral("</body></html>\n");
    // UTF-8, matching the meta charset at the top.
    return html.toUtf8();
}

// Titles are escaped. Cells, footer cells and row attributes are inserted unchanged. rowAttributes
// may be shorter than rows: a missing or empty entry gives a plain tr. For example,
// {"class=\"paid\""} marks only the first row.
QString table(const QStringList &titles, const QList<QStringList> &rows, const QString &id,
              const QStringList &rowAttributes, const QStringList &footer)
{
    QString t = QStringLiteral("<div class=\"scroll\"><table")
                + (id.isEmpty() ? QString() : QStringLiteral(" id=\"") + esc(id) + QLatin1Char('"'))
                + QStringLiteral("><thead><tr>");
    for (const QString &title : titles)
        t += QStringLiteral("<th>") + esc(title) + QStringLiteral("</th>");
    t += QStringLiteral("</tr></thead><tbody>");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        t += QStringLiteral("<tr");
        if (i < rowAttributes.size() && !rowAttributes.at(i).isEmpty())
            t += QLatin1Char(' ') + rowAttributes.at(i);
        t += QLatin1Char('>');
        for (const QString &cell : rows.at(i))
            t += QStringLiteral("<td>") + cell + QStringLiteral("</td>");
        t += QStringLiteral("</tr>");
    }
    t += QStringLiteral("</tbody>");
    // A tfoot is written only when footer cells are given.
    if (!footer.isEmpty()) {
        t += QStringLiteral("<tfoot><tr>");
        for (const QString &cell : footer)
            t += QStringLiteral("<td>") + cell + QStringLiteral("</td>");
        t += QStringLiteral("</tr></tfoot>");
    }
    t += QStringLiteral("</table></div>");
    return t;
}

// Draws a 24-hour SVG bar chart. Each hour has a blue count bar and an orange amount bar, and each
// series is scaled to its own maximum. Shorter lists are padded with zeros, and entries past hour
// 23 are not drawn.
QString hourChart(const QList<qint64> &calls, const QList<qint64> &cents)
{
    constexpr int Hours = 24;
    constexpr int Width = 720;
    constexpr int Height = 180;
    constexpr int Left = 30;
    constexpr int Bottom = 20;
    constexpr int Top = 10;
    // Each hour gets (720 − 30) / 24 = 28.75 units. Each bar is 28.75 × 0.36 = 10.35 wide, so the
    // pair fills 72% of the slot, starting 12% in.
    const double slot = double(Width - Left) / Hours;
    const double barW = slot * 0.36;
    // Held at least 1, so empty or all-zero input divides by 1 and draws zero-height bars instead
    // of dividing by zero.
    const qint64 maxCalls = std::max<qint64>(1, calls.isEmpty() ? 1 : *std::max_element(calls.begin(), calls.end()));
    const qint64 maxCents = std::max<qint64>(1, cents.isEmpty() ? 1 : *std::max_element(cents.begin(), cents.end()));
    // 180 − 20 − 10 = 150 units of drawing height above the baseline at y = 160.
    const double plotH = Height - Bottom - Top;

    QString svg = QStringLiteral("<svg id=\"hour-chart\" viewBox=\"0 0 %1 %2\" width=\"%1\" height=\"%2\" role=\"img\" "
                                 "aria-label=\"每小时话单条数与话费\" xmlns=\"http://www.w3.org/2000/svg\">")
                      .arg(Width)
                      .arg(Height);
    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#8a97a5\"/>")
               .arg(Left)
               .arg(Height - Bottom)
               .arg(Width);
    for (int h = 0; h < Hours; ++h) {
        const qint64 n = h < calls.size() ? calls.at(h) : 0;
        const qint64 c = h < cents.size() ? cents.at(h) : 0;
        const double x = Left + h * slot + slot * 0.12;
        // For example, 5 calls against a maximum of 20 give 150 × 5 / 20 = 37.5, so the bar's top
        // is at y = 160 − 37.5 = 122.5.
        const double hCalls = plotH * double(n) / double(maxCalls);
        const double hCents = plotH * double(c) / double(maxCents);
        svg += QStringLiteral("<rect class=\"calls\" data-hour=\"%1\" data-value=\"%2\" x=\"%3\" y=\"%4\" width=\"%5\" "
                              "height=\"%6\" fill=\"#3d7ab8\"><title>%1时 %2条</title></rect>")
                   .arg(h)
                   .arg(n)
                   .arg(x, 0, 'f', 1)
                   .arg(Height - Bottom - hCalls, 0, 'f', 1)
                   .arg(barW, 0, 'f', 1)
                   .arg(hCalls, 0, 'f', 1);
        // Sits just right of the count bar. The tooltip shows cents as yuan, so 1234 becomes
        // ￥12.34.
        svg += QStringLiteral("<rect class=\"amount\" data-hour=\"%1\" data-value=\"%2\" x=\"%3\" y=\"%4\" width=\"%5\" "
                              "height=\"%6\" fill=\"#e09f3e\"><title>%1时 ￥%7</title></rect>")
                   .arg(h)
                   .arg(c)
                   .arg(x + barW, 0, 'f', 1)
                   .arg(Height - Bottom - hCents, 0, 'f', 1)
                   .arg(barW, 0, 'f', 1)
                   .arg(hCents, 0, 'f', 1)
                   .arg(QString::number(double(c) / 100.0, 'f', 2));
        // Hour labels appear at 0, 3, 6 and so on up to 21.
        if (h % 3 == 0) {
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"11\" fill=\"#5d6b79\">%3</text>")
                       .arg(Left + h * slot + 2, 0, 'f', 1)
                       .arg(Height - 5)
                       .arg(h);
        }
    }
    // Only the count maximum is written on the axis. The amount maximum appears in the legend
    // below.
    svg += QStringLiteral("<text x=\"0\" y=\"%1\" font-size=\"11\" fill=\"#3d7ab8\">%2</text>").arg(Top + 10).arg(maxCalls);
    svg += QStringLiteral("</svg>");
    svg += QStringLiteral("<div class=\"legend\"><small><span style=\"background:#3d7ab8\"></span>话单条数"
                          "（最多 %1 条）<span style=\"background:#e09f3e\"></span>话费（最多 ￥%2）</small></div>")
               .arg(maxCalls)
               .arg(QString::number(double(maxCents) / 100.0, 'f', 2));
    return svg;
}

} // namespace WebHtml
