#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <optional>

// One request as the web view handles it (copied out of the HTTP server's object, which
// the server reuses for the connection's next request) and one answer, with the helpers
// that read what a request carries. Nothing here trusts the request: every value is
// checked for form and size before it is used.
struct WebRequest
{
    QByteArray method;   // "GET", "POST", ...
    QString path;        // decoded path, "/today"
    QUrlQuery query;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QHostAddress remote;
    bool https = false;

    QByteArray header(const QByteArray &lowerName) const;
    // The value of one cookie, empty when absent.
    QByteArray cookie(const QByteArray &name) const;
    // The token of "Authorization: Bearer <token>", empty when absent.
    QString bearer() const;
    // A query parameter (decoded), or a null string when absent.
    QString param(const QString &name) const;
    // The fields of an application/x-www-form-urlencoded body.
    QUrlQuery form() const;
    // False when the request names an origin (Origin header) other than this server's.
    bool sameOrigin() const;
    bool wantsClose() const;
};

struct WebResponse
{
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool close = false; // close the connection after this answer

    void addHeader(const QByteArray &name, const QByteArray &value) { headers.append(qMakePair(name, value)); }

    // A plain-text answer with a short Chinese message (the web view's errors).
    static WebResponse text(int status, const QString &message);
    static WebResponse html(int status, const QByteArray &page, const QByteArray &nonce = {});
    static WebResponse json(int status, const QByteArray &json);
    static WebResponse redirect(const QByteArray &location, int status = 303);

    // The whole answer as it goes on the wire (HTTP/1.1, Content-Length, the headers every
    // answer carries: no caching, no sniffing, no framing).
    QByteArray serialize(bool headOnly = false) const;
};

namespace WebParams {

// A point of time from a form or the API: "yyyy-MM-ddTHH:mm", "yyyy-MM-dd HH:mm",
// "yyyy-MM-ddTHH:mm:ss" or "yyyy-MM-dd" (its start). Invalid when it is none of them.
QDateTime dateTime(const QString &text);
// A non-negative whole number up to 2^53 (what JSON carries exactly); nullopt otherwise.
std::optional<qint64> count(const QString &text);

// The longest caller list a request may give, in characters.
inline constexpr int MaxListChars = 20000;
// The longest name and password a login form may give.
inline constexpr int MaxNameChars = 64;
inline constexpr int MaxPasswordChars = 128;
// The largest request body taken (a login form is far smaller).
inline constexpr int MaxBodyBytes = 16 * 1024;

} // namespace WebParams

// The reason phrase of a status code.
QByteArray webReasonPhrase(int status);
