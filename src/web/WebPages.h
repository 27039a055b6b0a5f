#pragma once

#include "billing/charges/ChargeCondition.h"
#include "billing/charges/ChargeJobs.h"
#include "web/WebHtml.h"
#include "web/WebQueries.h"
#include "web/WebRoomBoard.h"
#include "web/WebStatus.h"

#include <QByteArray>
#include <QString>

// The HTML of the web view's pages, made from what the queries read. Pure functions: no
// database, no request; every text they put into a page is escaped.
namespace WebPages {

struct Context
{
    QString operatorName;
    QList<WebHtml::NavLink> links;
    QByteArray nonce;
};

// Rows shown on 今日话单 (the totals and the chart always cover the whole day).
inline constexpr int TodayRows = 500;
// Records shown per page on 话费查询.
inline constexpr int ChargeRows = 500;

QByteArray login(const QString &message, const QString &name);

QByteArray today(const Context &context, const WebQueries::Today &today);

// The form of 话费查询 as the browser sent it (texts as typed, for showing them back).
struct ChargesForm
{
    QString from;        // "yyyy-MM-ddTHH:mm"
    QString to;
    QString callers;     // the caller list, lines as typed
    bool unpaid = true;
    bool paid = false;
    bool accounts = false;
    QString caller;      // a caller whose records are shown; empty: none
    bool allRecords = false;
    // The query string that repeats this form (for links), without caller/all/paging.
    QString queryString() const;
};

struct ChargesResult
{
    QString message;                        // shown above the results (an error, "找不到…")
    const ChargeCondition *condition = nullptr;
    const ChargeJobs::Stats *stats = nullptr;       // per caller
    const WebQueries::Records *records = nullptr;   // the records shown, if any
    qint64 after = 0;                        // the page's start (for the next-page link)
};

QByteArray charges(const Context &context, const ChargesForm &form, const ChargesResult &result);

QByteArray wakeUps(const Context &context, const QDate &day, const WebQueries::WakeUps &wakeUps);

QByteArray status(const Context &context, const WebStatus::Snapshot &snapshot);

QByteArray rooms(const Context &context, const WebRoomBoard::Board &board);

// A page with a title and one message (errors a browser should see in the frame).
QByteArray message(const Context &context, const QString &title, const QString &text);

} // namespace WebPages
