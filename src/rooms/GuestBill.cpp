/*
 * Builds a guest's bill from unpaid call records, totals it in hundredths, and turns it into JSON,
 * HTML, printed pages or a PDF file. unpaidLines reads the Bill table part by part and returns
 * sorted lines with each record listed once. The caller fills the bill's header fields and
 * percentages, then calls total() to set the telephone, service, tax and balance figures. html()
 * is the one rendering that the text browser, print() and writePdf() share. toJson() and
 * fromJson() store and restore every field, so a stored bill renders the same again.
 */
#include "rooms/GuestBill.h"

#include "core/OutputTarget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

// Record ids in the same order as lines; empty when there are no lines.
QList<qint64> GuestBill::ids() const
{
    QList<qint64> out;
    out.reserve(lines.size());
    for (const GuestBillLine &l : lines)
        out.append(l.id);
    return out;
}

// Works in doubles and rounds once at the end: 1005 cents at 15 gives 150.75, so 151; at 10 it
// gives 100.5, so 101.
qint64 GuestBill::percentOf(qint64 cents, double percent)
{
    // Rounded half away from zero, on the hundredth.
    return qint64(std::llround(double(cents) * percent / 100.0));
}

// Must run again after the lines, the percentages or the deposit change, as nothing else updates
// the totals. Example: lines summing to 10000 at 10% service and 6% tax with a 5000 deposit give
// service 1000, tax 600 and balance 6600; a 20000 deposit instead gives -8400, a refund.
void GuestBill::total()
{
    telephoneCents = 0;
    for (const GuestBillLine &l : lines)
        telephoneCents += l.cents;
    serviceCents = percentOf(telephoneCents, servicePercent);
    taxCents = percentOf(telephoneCents, taxPercent);
    balanceCents = telephoneCents + serviceCents + taxCents - depositCents;
}

// Splits off the absolute value so the sign is written once and the hundredths always take two
// digits: 12345 gives "123.45", -5 gives "-0.05", 0 gives "0.00".
QString GuestBill::money(qint64 cents)
{
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 a = cents < 0 ? -cents : cents;
    return sign + QString::number(a / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Hours are not wrapped at a day: 3725 gives "01:02:05" and 90000 gives "25:00:00".
QString GuestBill::duration(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Compact JSON of every field; ids as well as money go out as decimal strings so 64-bit values
// never pass through JSON numbers, while the percentages and seconds stay numbers.
QString GuestBill::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("rooms"), QJsonArray::fromStringList(rooms));
    o.insert(QStringLiteral("guest"), guest);
    o.insert(QStringLiteral("checkIn"), checkIn);
    o.insert(QStringLiteral("checkOut"), checkOut);
    o.insert(QStringLiteral("servicePercent"), servicePercent);
    o.insert(QStringLiteral("taxPercent"), taxPercent);
    // Money as text of hundredths: exact through the round trip.
    o.insert(QStringLiteral("telephone"), QString::number(telephoneCents));
    o.insert(QStringLiteral("service"), QString::number(serviceCents));
    o.insert(QStringLiteral("tax"), QString::number(taxCents));
    o.insert(QStringLiteral("deposit"), QString::number(depositCents));
    o.insert(QStringLiteral("balance"), QString::number(balanceCents));
    QJsonArray a;
    for (const GuestBillLine &l : lines) {
        QJsonObject j;
        j.insert(QStringLiteral("id"), QString::number(l.id));
        j.insert(QStringLiteral("room"), l.room);
        j.insert(QStringLiteral("start"), l.start);
        j.insert(QStringLiteral("called"), l.called);
        j.insert(QStringLiteral("dest"), l.dest);
        j.insert(QStringLiteral("seconds"), l.seconds);
        j.insert(QStringLiteral("cents"), QString::number(l.cents));
        a.append(j);
    }
    o.insert(QStringLiteral("lines"), a);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// ok only reports whether the text parsed as an object; reading goes on regardless, so on bad
// input every field keeps its default (Qt gives an empty object), and a missing or non-string
// money field reads as 0. The totals are read as stored; total() is not called.
GuestBill GuestBill::fromJson(const QString &json, bool *ok)
{
    GuestBill b;
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8(), &e);
    if (ok)
        *ok = e.error == QJsonParseError::NoError && d.isObject();
    const QJsonObject o = d.object();
    b.title = o.value(QStringLiteral("title")).toString();
    for (const QJsonValue &v : o.value(QStringLiteral("rooms")).toArray())
        b.rooms << v.toString();
    b.guest = o.value(QStringLiteral("guest")).toString();
    b.checkIn = o.value(QStringLiteral("checkIn")).toString();
    b.checkOut = o.value(QStringLiteral("checkOut")).toString();
    b.servicePercent = o.value(QStringLiteral("servicePercent")).toDouble();
    b.taxPercent = o.value(QStringLiteral("taxPercent")).toDouble();
    b.telephoneCents = o.value(QStringLiteral("telephone")).toString().toLongLong();
    b.serviceCents = o.value(QStringLiteral("service")).toString().toLongLong();
    b.taxCents = o.value(QStringLiteral("tax")).toString().toLongLong();
    b.depositCents = o.value(QStringLiteral("deposit")).toString().toLongLong();
    b.balanceCents = o.value(QStringLiteral("balance")).toString().toLongLong();
    for (const QJsonValue &v : o.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject j = v.toObject();
        GuestBillLine l;
        l.id = j.value(QStringLiteral("id")).toString().toLongLong();
        l.room = j.value(QStringLiteral("room")).toString();
        l.start = j.value(QStringLiteral("start")).toString();
        l.called = j.value(QStringLiteral("called")).toString();
        l.dest = j.value(QStringLiteral("dest")).toString();
        l.seconds = j.value(QStringLiteral("seconds")).toInt();
        l.cents = j.value(QStringLiteral("cents")).toString().toLongLong();
        b.lines.append(l);
    }
    return b;
}

// Every text that comes from data goes through toHtmlEscaped; the output of duration() and money()
// is inserted as is, since it holds only digits, colons, a point and a minus sign.
QString GuestBill::html() const
{
    const auto esc = [](const QString &s) { return s.toHtmlEscaped(); };
    QString h;
    h += QStringLiteral("<html><body>");
    h += QStringLiteral("<h2 align=\"center\">") + esc(title) + QStringLiteral("</h2>");
    h += QStringLiteral("<p>房间: ") + esc(rooms.join(QStringLiteral(" → "))) + QStringLiteral("&nbsp;&nbsp; 客人: ")
         + esc(guest) + QStringLiteral("<br>入住: ") + esc(checkIn) + QStringLiteral("&nbsp;&nbsp; 退房: ")
         + esc(checkOut) + QStringLiteral("</p>");
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                        "<tr><th>房间</th><th>开始时间</th><th>被叫</th><th>被叫地</th><th>时长</th><th>金额</th></tr>");
    for (const GuestBillLine &l : lines) {
        h += QStringLiteral("<tr><td>") + esc(l.room) + QStringLiteral("</td><td>") + esc(l.start)
             + QStringLiteral("</td><td>") + esc(l.called) + QStringLiteral("</td><td>") + esc(l.dest)
             + QStringLiteral("</td><td>") + duration(l.seconds) + QStringLiteral("</td><td align=\"right\">")
             + money(l.cents) + QStringLiteral("</td></tr>");
    }
    h += QStringLiteral("</table>");
    const auto row = [&](const QString &name, qint64 cents) {
        return QStringLiteral("<tr><td>") + esc(name) + QStringLiteral("</td><td align=\"right\">￥")
               + money(cents) + QStringLiteral("</td></tr>");
    };
    h += QStringLiteral("<table cellpadding=\"3\" align=\"right\">");
    h += row(QStringLiteral("电话费合计 (%1 条)").arg(lines.size()), telephoneCents);
    h += row(QStringLiteral("服务费 %1%").arg(servicePercent), serviceCents);
    h += row(QStringLiteral("税 %1%").arg(taxPercent), taxCents);
    h += row(QStringLiteral("押金"), depositCents);
    // The last row picks its label by sign and shows the magnitude: a balance of -1500 reads "应退
    // ￥15.00", 1500 reads "应付 ￥15.00"; zero counts as payable.
    h += row(balanceCents >= 0 ? QStringLiteral("应付") : QStringLiteral("应退"), balanceCents < 0 ? -balanceCents : balanceCents);
    h += QStringLiteral("</table></body></html>");
    return h;
}

bool GuestBill::print(QPagedPaintDevice &device) const
{
    QTextDocument doc;
    doc.setHtml(html());
    doc.print(&device);
    return true;
}

QString GuestBill::writePdf(const OutputRequest &output) const
{
    // The path a person chose goes by the program's rule for such paths: never one of the
    // program's own files, a regular file replaced only once complete.
    OutputFile file(output);
    if (!file.open())
        return file.errorString();
    {
        QPdfWriter writer(file.device());
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Kelvan"));
        QTextDocument doc;
        doc.setHtml(html());
        doc.print(&writer);
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

// Runs one query per part, binding the part's start, its physical extension and, when set, its
// end, so each part covers [from, to) or is open-ended; only records with an empty Acc and Paid 0
// are taken.
QList<GuestBillLine> unpaidLines(QSqlDatabase bill, const QList<StayPart> &parts,
                                 const std::function<QString(int)> &flexible, QString *error)
{
    QList<GuestBillLine> out;
    QSqlQuery q(bill);
    q.setForwardOnly(true);
    for (const StayPart &p : parts) {
        QString sql = QStringLiteral("SELECT ID, Recver, Dest, StartTime, TimeLen, Total FROM Bill "
                                     "WHERE StartTime >= ? AND CsIndex = ? AND Acc = '' AND Paid = 0");
        QVariantList values{p.from, p.physical};
        if (!p.to.isEmpty()) {
            sql += QStringLiteral(" AND StartTime < ?");
            values << p.to;
        }
        if (!q.prepare(sql)) {
            if (error)
                *error = q.lastError().text();
            // Any prepare or exec failure returns an empty list, dropping lines already read for
            // earlier parts, and sets error only when a pointer was given.
            return {};
        }
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            return {};
        }
        // Without a mapping, the room shows the physical number as decimal text.
        const QString room = flexible ? flexible(p.physical) : QString::number(p.physical);
        while (q.next()) {
            GuestBillLine l;
            l.id = q.value(0).toLongLong();
            l.room = room;
            l.called = q.value(1).toString();
            l.dest = q.value(2).toString();
            l.start = q.value(3).toString();
            l.seconds = q.value(4).toInt();
            // Total is a floating amount; scaling by 100 and rounding turns 1.5 into 150 cents.
            l.cents = qint64(std::llround(q.value(5).toDouble() * 100.0));
            out.append(l);
        }
        // Releases the result set before the query is prepared again for the next part.
        q.finish();
    }
    // Start times are "yyyy-MM-dd HH:mm:ss" strings, so string order is time order. Equal starts
    // fall back to id, so two copies of one record, which share id and start, end up adjacent, as
    // std::unique needs.
    std::sort(out.begin(), out.end(), [](const GuestBillLine &a, const GuestBillLine &b) {
        return a.start != b.start ? a.start < b.start : a.id < b.id;
    });
    // A record found by two parts (overlapping periods cannot happen, but a guard costs
    // nothing) is listed once.
    out.erase(std::unique(out.begin(), out.end(), [](const GuestBillLine &a, const GuestBillLine &b) {
                  return a.id == b.id;
              }),
              out.end());
    return out;
}
