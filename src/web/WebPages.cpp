/*
 * Builds each page of the web view as HTML bytes from data the queries have already read. Each
 * public function fills a PageFrame, through frame() or by hand for the login page, appends body
 * markup and hands both to WebHtml::page. Every text from a database, a request or an operator
 * passes through esc() before it enters markup, and table cells are handed over already escaped.
 * The records grids of 今日话单 and 话费查询 share recordCells, recordTitles and rowAttributes, so both
 * show the same columns and row attributes. Links on the charges page are rebuilt from
 * ChargesForm::queryString and then escaped again as attribute text.
 */
#include "web/WebPages.h"

#include "billing/charges/ChargeDisplay.h"

#include <QUrl>

using WebHtml::esc;

namespace WebPages {

namespace {

// Formats whole cents as yuan with two decimals by dividing as a double, e.g. 12345 gives "123.45"
// and -5 gives "-0.05". The result holds only digits, a minus and a dot, so callers put it into
// markup without esc().
QString money(qint64 cents)
{
    return QString::number(double(cents) / 100.0, 'f', 2);
}

// Copies the operator's links, name and nonce into a new frame; script and refreshSeconds keep
// their defaults, so only today() turns on the refresh. The nonce has to be the one later given to
// WebResponse::html, so that the page's script matches the Content-Security-Policy header.
WebHtml::PageFrame frame(const Context &c, const QString &title, const QString &active)
{
    WebHtml::PageFrame f;
    f.title = title;
    f.active = active;
    f.links = c.links;
    f.operatorName = c.operatorName;
    f.nonce = c.nonce;
    return f;
}

// The shown cells of one record (the records grid's eleven columns), escaped.
QStringList recordCells(const QVariantList &row)
{
    // Each column index is mapped to a BillField through recordColumnField, and the row is read by
    // that field, so the row must be in BillField order.
    QStringList cells;
    for (int col = 0; col < ChargeDisplay::RecordColumns; ++col)
        cells.append(esc(ChargeDisplay::fieldText(row, ChargeDisplay::recordColumnField(col))));
    return cells;
}

QStringList recordTitles()
{
    // Titles are appended without esc(): they are the grid's fixed headings from ChargeDisplay,
    // not data.
    QStringList titles;
    for (int col = 0; col < ChargeDisplay::RecordColumns; ++col)
        titles.append(ChargeDisplay::recordColumnTitle(col));
    return titles;
}

QString rowAttributes(const QVariantList &row)
{
    const bool paid = row.value(BillField::Paid).toInt() != 0;
    return QStringLiteral("data-id=\"%1\"%2")
        .arg(row.value(BillField::ID).toLongLong())
        .arg(paid ? QStringLiteral(" class=\"paid\"") : QString());
}

// Reloads the page's main part every ten seconds, in place; a session that has ended
// brings the login page.
const char RefreshScript[] = R"js(
(function(){
  var main = document.querySelector('main');
  function tick(){
    fetch(location.href, {credentials: 'same-origin', cache: 'no-store', redirect: 'manual'})
      .then(function(r){
        if (r.type === 'opaqueredirect' || r.status === 401 || r.status === 403) { location.reload(); return null; }
        return r.ok ? r.text() : null;
      })
      .then(function(t){
        if (!t) return;
        var m = new DOMParser().parseFromString(t, 'text/html').querySelector('main');
        if (m) main.innerHTML = m.innerHTML;
      })
      .catch(function(){})
      .then(function(){ setTimeout(tick, 10000); });
  }
  setTimeout(tick, 10000);
})();
)js";

} // namespace

QByteArray login(const QString &message, const QString &name)
{
    WebHtml::PageFrame f;
    f.title = QStringLiteral("登录");
    QString body = QStringLiteral("<div class=\"login box\"><h1>Kelvan 网页访问</h1>");
    if (!message.isEmpty())
        body += QStringLiteral("<div class=\"msg err\" id=\"login-message\">") + esc(message) + QStringLiteral("</div>");
    body += QStringLiteral("<form method=\"post\" action=\"/login\">"
                           "<label>操作者<input name=\"name\" id=\"name\" autocomplete=\"username\" required "
                           "maxlength=\"64\" value=\"")
            + esc(name)
            + QStringLiteral("\"></label>"
                             "<label>密码<input name=\"password\" id=\"password\" type=\"password\" "
                             "autocomplete=\"current-password\" maxlength=\"128\"></label>"
                             "<button class=\"go\" type=\"submit\" id=\"login\">登录</button></form></div>");
    return WebHtml::page(f, body);
}

QByteArray today(const Context &context, const WebQueries::Today &t)
{
    WebHtml::PageFrame f = frame(context, QStringLiteral("今日话单"), QStringLiteral("/today"));
    f.script = QLatin1String(RefreshScript);
    f.refreshSeconds = 10;
    QString body = QStringLiteral("<h1>今日话单 <small>%1</small></h1>").arg(esc(t.day.toString(QStringLiteral("yyyy-MM-dd"))));
    // On a failed read, only the heading and a fixed failure text are shown; the error text itself
    // never reaches the page.
    if (!t.error.isEmpty())
        return WebHtml::page(f, body + QStringLiteral("<div class=\"msg err\">查询失败</div>"));
    // data-max-id carries the snapshot ID the figures were read under; the numbers are inserted
    // unescaped.
    body += QStringLiteral("<div class=\"box sums\" id=\"snapshot\" data-max-id=\"%1\">").arg(t.maxId);
    body += QStringLiteral("<div>话单条数<b id=\"total-count\">%1</b></div>").arg(t.count);
    body += QStringLiteral("<div>通话时长<b id=\"total-time\">%1</b></div>").arg(esc(ChargeDisplay::durationText(t.seconds)));
    body += QStringLiteral("<div>话费合计（元）<b id=\"total-amount\">%1</b></div></div>").arg(money(t.cents));
    body += QStringLiteral("<div class=\"box\">") + WebHtml::hourChart(t.hourCalls, t.hourCents) + QStringLiteral("</div>");
    // rows and attributes grow in lockstep, so attributes[i] is the <tr> of rows[i].
    QList<QStringList> rows;
    QStringList attributes;
    for (const QVariantList &row : t.rows) {
        rows.append(recordCells(row));
        attributes.append(rowAttributes(row));
    }
    body += WebHtml::table(recordTitles(), rows, QStringLiteral("today-records"), attributes);
    QString note = QStringLiteral("每10秒自动刷新。");
    // The note mentions the cut only when the day holds more records than were listed. For
    // example, count 812 with 500 rows adds "只列出最新的 500 条，合计为全天。".
    if (t.count > t.rows.size())
        note += QStringLiteral("只列出最新的 %1 条，合计为全天。").arg(t.rows.size());
    body += QStringLiteral("<p><small>") + esc(note) + QStringLiteral("</small></p>");
    return WebHtml::page(f, body);
}

QString ChargesForm::queryString() const
{
    const auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    QString q = QStringLiteral("q=1&from=") + enc(from) + QStringLiteral("&to=") + enc(to) + QStringLiteral("&callers=")
                + enc(callers);
    if (unpaid)
        q += QStringLiteral("&unpaid=1");
    if (paid)
        q += QStringLiteral("&paid=1");
    if (accounts)
        q += QStringLiteral("&accounts=1");
    return q;
}

QByteArray charges(const Context &context, const ChargesForm &form, const ChargesResult &result)
{
    WebHtml::PageFrame f = frame(context, QStringLiteral("话费查询"), QStringLiteral("/charges"));
    const auto checked = [](bool on) { return on ? QStringLiteral(" checked") : QString(); };
    QString body = QStringLiteral("<h1>话费查询</h1><form class=\"q box\" method=\"get\" action=\"/charges\">"
                                  "<input type=\"hidden\" name=\"q\" value=\"1\">");
    body += QStringLiteral("<label>起始<input type=\"datetime-local\" name=\"from\" id=\"from\" value=\"%1\"></label>")
                .arg(esc(form.from));
    body += QStringLiteral("<label>截止<input type=\"datetime-local\" name=\"to\" id=\"to\" value=\"%1\"></label>")
                .arg(esc(form.to));
    body += QStringLiteral("<label>主叫（如 8001, 8005-8010, 80*）<textarea name=\"callers\" id=\"callers\" "
                           "maxlength=\"20000\">%1</textarea></label>")
                .arg(esc(form.callers));
    body += QStringLiteral("<div><label class=\"c\"><input type=\"checkbox\" name=\"unpaid\" id=\"unpaid\" value=\"1\"%1>"
                           "查未结算话单</label><label class=\"c\"><input type=\"checkbox\" name=\"paid\" id=\"paid\" "
                           "value=\"1\"%2>查已结算话单</label><label class=\"c\"><input type=\"checkbox\" "
                           "name=\"accounts\" id=\"accounts\" value=\"1\"%3>仅查询帐号话单</label></div>")
                .arg(checked(form.unpaid), checked(form.paid), checked(form.accounts));
    body += QStringLiteral("<div><button class=\"go\" type=\"submit\" id=\"query\">查询</button></div></form>");

    if (!result.message.isEmpty())
        body += QStringLiteral("<div class=\"msg\" id=\"charges-message\">") + esc(result.message) + QStringLiteral("</div>");
    // Without both a condition and stats, the page ends after the form and any message.
    if (!result.condition || !result.stats)
        return WebHtml::page(f, body);

    // base feeds the three links below, every caller link and the next-page link. QString::arg
    // replaces all three %1 markers with it. The template's literal "&amp;" is already escaped,
    // and esc(base) turns base's own '&' into "&amp;".
    const QString base = form.queryString();
    body += QStringLiteral("<p id=\"period\">") + esc(chargePeriodText(*result.condition))
            + QStringLiteral(" <a href=\"/charges.csv?%1&amp;what=records\" id=\"csv-records\">下载话单CSV</a> "
                             "<a href=\"/charges.csv?%1&amp;what=callers\" id=\"csv-callers\">下载主叫统计CSV</a> "
                             "<a href=\"/charges?%1&amp;all=1\" id=\"all-records\">全部话单</a></p>")
                  .arg(esc(base));

    QList<QStringList> rows;
    qint64 count = 0, seconds = 0, cents = 0;
    // Each caller row links to that caller's records: the caller is percent-encoded into the link,
    // the whole link is escaped as an attribute, and the caller's text is escaped separately as
    // the cell. The sums feed the table's footer line.
    for (const ChargeJobs::StatRow &r : result.stats->rows) {
        const QString link = QStringLiteral("/charges?") + base + QStringLiteral("&caller=")
                             + QString::fromLatin1(QUrl::toPercentEncoding(r.caller));
        rows.append({QStringLiteral("<a href=\"%1\">%2</a>").arg(esc(link), esc(r.caller)),
                     QString::number(r.count), esc(ChargeDisplay::durationText(r.seconds)), money(r.cents)});
        count += r.count;
        seconds += r.seconds;
        cents += r.cents;
    }
    body += QStringLiteral("<h2>主叫统计</h2>");
    body += WebHtml::table({QStringLiteral("主叫"), QStringLiteral("话单条数"), QStringLiteral("合计时长"),
                            QStringLiteral("合计金额")},
                           rows, QStringLiteral("callers-table"), {},
                           {QStringLiteral("合计"), QString::number(count), esc(ChargeDisplay::durationText(seconds)),
                            QStringLiteral("<span id=\"callers-total\">%1</span>").arg(money(cents))});

    if (result.records) {
        // With allRecords the heading is fixed; otherwise it names the form's caller, and the
        // whole heading is escaped together.
        const QString title = form.allRecords ? QStringLiteral("全部话单") : QStringLiteral("%1 的话单").arg(form.caller);
        body += QStringLiteral("<h2>") + esc(title) + QStringLiteral("</h2>");
        QList<QStringList> recordRows;
        QStringList attributes;
        for (const QVariantList &row : result.records->rows) {
            recordRows.append(recordCells(row));
            attributes.append(rowAttributes(row));
        }
        body += WebHtml::table(recordTitles(), recordRows, QStringLiteral("records-table"), attributes);
        // A next-page link is written only when the query found more rows and this page is not
        // empty. after is the last shown row's ID, and snap repeats the snapshot maxId, so later
        // pages leave out records stored since the first page. For example, a last ID of 9876 and
        // a maxId of 10000 append "&after=9876&snap=10000".
        if (result.records->more && !result.records->rows.isEmpty()) {
            QString next = QStringLiteral("/charges?") + base;
            if (form.allRecords)
                next += QStringLiteral("&all=1");
            else
                next += QStringLiteral("&caller=") + QString::fromLatin1(QUrl::toPercentEncoding(form.caller));
            next += QStringLiteral("&after=%1&snap=%2")
                        .arg(result.records->rows.last().value(BillField::ID).toLongLong())
                        .arg(result.records->maxId);
            body += QStringLiteral("<p><a href=\"%1\" id=\"next-page\">下一页</a></p>").arg(esc(next));
        }
    }
    return WebHtml::page(f, body);
}

QByteArray wakeUps(const Context &context, const QDate &day, const WebQueries::WakeUps &w)
{
    WebHtml::PageFrame f = frame(context, QStringLiteral("叫醒记录"), QStringLiteral("/wakeups"));
    QString body = QStringLiteral("<h1>叫醒记录 <small>%1</small></h1>").arg(esc(day.toString(QStringLiteral("yyyy-MM-dd"))));
    if (!w.error.isEmpty())
        return WebHtml::page(f, body + QStringLiteral("<div class=\"msg err\">查询失败</div>"));
    QList<QStringList> rows;
    QStringList attributes;
    for (const WebQueries::WakeUp &r : w.rows) {
        const QString shown = r.time.left(16);
        rows.append({esc(shown), esc(r.index), esc(r.code), esc(r.wakeTime),
                     r.type == 1 ? QStringLiteral("叫醒成功") : QStringLiteral("叫醒失败")});
        attributes.append(QStringLiteral("data-id=\"%1\"").arg(r.id));
    }
    body += WebHtml::table({QStringLiteral("记录时间"), QStringLiteral("物理地址"), QStringLiteral("分机号码"),
                            QStringLiteral("叫醒时间"), QStringLiteral("状态")},
                           rows, QStringLiteral("wakeups-table"), attributes);
    // An empty day still gets the table with its headings, plus a note under it.
    if (rows.isEmpty())
        body += QStringLiteral("<p><small>今天还没有叫醒记录。</small></p>");
    return WebHtml::page(f, body);
}

QByteArray status(const Context &context, const WebStatus::Snapshot &s)
{
    WebHtml::PageFrame f = frame(context, QStringLiteral("系统状态"), QStringLiteral("/status"));
    QString body = QStringLiteral("<h1>系统状态</h1>");
    for (const WebStatus::Section &section : s.sections) {
        body += QStringLiteral("<div class=\"box\" id=\"status-%1\"><h2>%2</h2>").arg(esc(section.key), esc(section.title));
        QList<QStringList> rows;
        QStringList attributes;
        for (const WebStatus::Line &l : section.lines) {
            rows.append({esc(l.label), esc(l.text)});
            attributes.append(l.level >= 2   ? QStringLiteral("style=\"color:#b3261e\"")
                              : l.level == 1 ? QStringLiteral("style=\"color:#9a6700\"")
                                             : QString());
        }
        body += WebHtml::table({QStringLiteral("项目"), QStringLiteral("状态")}, rows, QString(), attributes);
        body += QStringLiteral("</div>");
    }
    body += QStringLiteral("<div class=\"box\" id=\"status-program\"><h2>程序</h2>");
    body += WebHtml::table({QStringLiteral("项目"), QStringLiteral("状态")},
                           {{QStringLiteral("版本"), QStringLiteral("<span id=\"version\">") + esc(s.version) + QStringLiteral("</span>")},
                            {QStringLiteral("启动时间"), esc(s.since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))}});
    body += QStringLiteral("</div>");
    return WebHtml::page(f, body);
}

QByteArray rooms(const Context &context, const WebRoomBoard::Board &board)
{
    WebHtml::PageFrame f = frame(context, QStringLiteral("客房状态"), QStringLiteral("/rooms"));
    QString body = QStringLiteral("<h1>客房状态</h1>");
    if (!board.error.isEmpty())
        return WebHtml::page(f, body + QStringLiteral("<div class=\"msg err\">查询失败</div>"));
    QList<QStringList> rows;
    for (const QStringList &r : board.rows) {
        QStringList cells;
        for (const QString &c : r)
            cells.append(esc(c));
        rows.append(cells);
    }
    body += WebHtml::table(board.titles, rows, QStringLiteral("rooms-table"));
    return WebHtml::page(f, body);
}

QByteArray message(const Context &context, const QString &title, const QString &text)
{
    WebHtml::PageFrame f = frame(context, title, QString());
    return WebHtml::page(f, QStringLiteral("<h1>") + esc(title) + QStringLiteral("</h1><div class=\"msg\">") + esc(text)
                                + QStringLiteral("</div>"));
}

} // namespace WebPages
