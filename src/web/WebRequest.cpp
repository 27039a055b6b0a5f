/*
 * Implements the parsed request's helpers, the response it is answered with, and the parsing of
 * user-typed parameters. WebRequest looks headers up by lower-case name and reads cookies, a
 * bearer token, and query and form values. It also checks Origin against Host. WebResponse's
 * factories set the status, type, body and extra headers, and serialize writes the status line,
 * the fixed headers, the added headers and then the body. WebParams turns text into a date or a
 * count, giving an invalid or empty result instead of an error.
 */
#include "web/WebRequest.h"

#include "web/WebHtml.h"

#include <QUrl>

QByteArray WebRequest::header(const QByteArray &lowerName) const
{
    for (const auto &h : headers) {
        if (h.first == lowerName)
            return h.second;
    }
    return QByteArray();
}

QByteArray WebRequest::cookie(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first != "cookie")
            continue;
        for (const QByteArray &part : h.second.split(';')) {
            const QByteArray p = part.trimmed();
            const qsizetype eq = p.indexOf('=');
            if (eq > 0 && p.left(eq).trimmed() == name)
                return p.mid(eq + 1).trimmed();
        }
    }
    return QByteArray();
}

QString WebRequest::bearer() const
{
    // The scheme is matched case-insensitively, and the trimmed header must be at least "Bearer x"
    // long, so "Bearer" alone gives an empty token.
    const QByteArray auth = header("authorization").trimmed();
    if (auth.size() < 8 || qstrnicmp(auth.constData(), "bearer ", 7) != 0)
        return QString();
    return QString::fromLatin1(auth.mid(7).trimmed());
}

QString WebRequest::param(const QString &name) const
{
    if (!query.hasQueryItem(name))
        return QString();
    const QString v = query.queryItemValue(name, QUrl::FullyDecoded);
    return v.isNull() ? QStringLiteral("") : v;
}

QUrlQuery WebRequest::form() const
{
    // A form writes a blank as "+" (and a "+" as "%2B").
    QByteArray b = body;
    b.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(b));
}

bool WebRequest::sameOrigin() const
{
    const QByteArray origin = header("origin");
    if (origin.isEmpty())
        return true;
    const QByteArray expected = (https ? QByteArray("https://") : QByteArray("http://")) + header("host");
    return origin == expected;
}

bool WebRequest::wantsClose() const
{
    return header("connection").toLower().contains("close");
}

WebResponse WebResponse::text(int status, const QString &message)
{
    WebResponse r;
    r.status = status;
    r.body = message.toUtf8() + '\n';
    return r;
}

WebResponse WebResponse::html(int status, const QByteArray &page, const QByteArray &nonce)
{
    WebResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = page;
    r.addHeader("Content-Security-Policy", WebHtml::contentSecurityPolicy(nonce));
    return r;
}

WebResponse WebResponse::json(int status, const QByteArray &json)
{
    WebResponse r;
    r.status = status;
    r.contentType = "application/json";
    r.body = json;
    return r;
}

WebResponse WebResponse::redirect(const QByteArray &location, int status)
{
    WebResponse r;
    r.status = status;
    r.addHeader("Location", location);
    r.body = QByteArray();
    return r;
}

QByteArray WebResponse::serialize(bool headOnly) const
{
    QByteArray out;
    out.reserve(body.size() + 512);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + webReasonPhrase(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    out += "X-Frame-Options: DENY\r\n";
    // same-origin, not no-referrer: under no-referrer a browser sends "Origin: null" with
    // the page's own form posts, and the login's same-origin check would refuse them.
    out += "Referrer-Policy: same-origin\r\n";
    for (const auto &h : headers)
        out += h.first + ": " + h.second + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!headOnly)
        out += body;
    return out;
}

QByteArray webReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

namespace WebParams {

QDateTime dateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() > 19)
        return QDateTime();
    for (const char *fmt : {"yyyy-MM-ddTHH:mm", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(fmt));
        if (d.isValid())
            return d;
    }
    const QDate day = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return QDateTime(day, QTime(0, 0));
    return QDateTime();
}

std::optional<qint64> count(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 16)
        return std::nullopt;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 v = t.toLongLong();
    if (v > (qint64(1) << 53))
        return std::nullopt;
    return v;
}

} // namespace WebParams
