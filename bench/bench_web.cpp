// The web view under load, on the real program: `kelvan --headless` on a program folder
// whose Bill.db holds many records (5,000,000 by default), fed call records by viva-sim
// over loopback TCP, while 20 clients poll its pages.
//
// Rounds of intake take turns, so that the machine's changing load hits both alike:
//   without     viva-sim sends a burst of records (50 in flight, as fast as the link takes
//               them) and nobody asks the web view anything;
//   with        the same burst while the clients poll: each client asks for 今日话单 and
//               for a month's per-caller totals (话费查询 with the last 30 days, paid and
//               unpaid), then waits --poll-ms (default 10000: the page's own refresh),
//               over its own connection per request.
// The intake rate of a round is its records over the time from the first stored record
// to viva-sim's "done" (every record acknowledged).
//
// Goals, each from its own figure:
//   p99 of 今日话单 < 100 ms; p99 of a month's per-caller totals < 100 ms (both measured
//   by the clients during the "with" rounds, connection included);
//   intake with the clients >= 0.9 x without (the rates' medians).
//
//   bench_web [--records N] [--db FILE] [--burst N] [--rounds N] [--clients N]
//             [--poll-ms MS] [--dir DIR] [--goals]
//
// --records: records in Bill.db beforehand; --db keeps the filled Bill.db in FILE for the
// next run (used again when it holds --records records); --burst: records per round
// (default 6000); --rounds: rounds of each kind (default 3); --dir: where the program
// folder goes (default: the temporary folder).

#include "BenchGoals.h"
#include "BillFill.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr double LatencyGoalMs = 100.0;
constexpr double IntakeRatioGoal = 0.9;

QString goalToday()
{
    return QStringLiteral("web: p99 of 今日话单 < %1 ms, records arriving, clients polling").arg(LatencyGoalMs);
}
QString goalMonth()
{
    return QStringLiteral("web: p99 of a month's per-caller totals < %1 ms, records arriving, clients polling")
        .arg(LatencyGoalMs);
}
QString goalIntake()
{
    return QStringLiteral("web: intake with the clients polling >= %1 x without").arg(IntakeRatioGoal);
}

void say(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// One HTTP request on a connection of its own; the status, or -1 when it failed.
int httpGet(quint16 port, const QByteArray &pathAndQuery, const QByteArray &cookie, const QByteArray &method = "GET",
            const QByteArray &body = QByteArray(), QByteArray *answer = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    QByteArray req = method + ' ' + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                     + "\r\nConnection: close\r\n";
    if (!cookie.isEmpty())
        req += "Cookie: " + cookie + "\r\n";
    if (method == "POST")
        req += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size())
               + "\r\n";
    req += "\r\n" + body;
    qsizetype sent = 0;
    while (sent < req.size()) {
        const ssize_t n = ::send(fd, req.constData() + sent, size_t(req.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        sent += n;
    }
    QByteArray got;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    ::close(fd);
    if (answer)
        *answer = got;
    if (!got.startsWith("HTTP/1.1 "))
        return -1;
    return got.mid(9, 3).toInt();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t at = size_t(std::max(0.0, std::ceil(p * double(v.size())) - 1));
    return v.at(std::min(at, v.size() - 1));
}

double median(std::vector<double> v)
{
    return percentile(std::move(v), 0.5);
}

struct Samples
{
    std::mutex mutex;
    std::vector<double> today;
    std::vector<double> month;
    int failures = 0;
};

// The polling clients, each on a thread of its own.
class Clients
{
public:
    Clients(int count, quint16 port, QByteArray cookie, QByteArray monthQuery, int pollMs, Samples *samples)
    {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([=, this] {
                // Spread the clients over the polling interval.
                std::this_thread::sleep_for(std::chrono::milliseconds(pollMs * i / std::max(1, count)));
                while (!m_stop.load()) {
                    for (int kind = 0; kind < 2; ++kind) {
                        QElapsedTimer t;
                        t.start();
                        const int status = httpGet(port, kind == 0 ? QByteArray("/today") : monthQuery, cookie);
                        const double ms = double(t.nsecsElapsed()) / 1e6;
                        std::lock_guard<std::mutex> lock(samples->mutex);
                        if (status != 200)
                            ++samples->failures;
                        else
                            (kind == 0 ? samples->today : samples->month).push_back(ms);
                    }
                    for (int waited = 0; waited < pollMs && !m_stop.load(); waited += 20)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        }
    }
    ~Clients()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

qint64 maxId(const QString &billPath)
{
    const QString name = QStringLiteral("bench_web_peek");
    qint64 id = -1;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(billPath);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        }
        if (!db.isOpen() && !db.open())
            return -1;
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT max(ID) FROM Bill")) && q.next())
            id = q.value(0).toLongLong();
    }
    return id;
}

// Reads a process's output until a line matches; the match, or an empty one on timeout.
QRegularExpressionMatch waitLine(QProcess &p, bool errChannel, const QRegularExpression &re, int timeoutMs,
                                 QByteArray *seen)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        p.waitForReadyRead(100);
        *seen += errChannel ? p.readAllStandardError() : p.readAllStandardOutput();
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(*seen));
        if (m.hasMatch())
            return m;
        if (p.state() == QProcess::NotRunning)
            break;
    }
    return QRegularExpressionMatch();
}

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList goals{goalToday(), goalMonth(), goalIntake()};
    if (BenchGoals::listed(args, goals))
        return 0;
    const qint64 records = BenchGoals::option(args, QStringLiteral("--records"), QStringLiteral("5000000")).toLongLong();
    const int burst = BenchGoals::option(args, QStringLiteral("--burst"), QStringLiteral("6000")).toInt();
    const int rounds = BenchGoals::option(args, QStringLiteral("--rounds"), QStringLiteral("3")).toInt();
    const int clientCount = BenchGoals::option(args, QStringLiteral("--clients"), QStringLiteral("20")).toInt();
    const int pollMs = BenchGoals::option(args, QStringLiteral("--poll-ms"), QStringLiteral("10000")).toInt();
    const QString bin = QCoreApplication::applicationDirPath();
    const auto notRun = [&](const QString &why) {
        for (const QString &g : goals)
            BenchGoals::notRun(g, why);
        return 1;
    };
    if (records < 0 || burst < 1 || rounds < 1 || clientCount < 1 || pollMs < 0)
        return notRun(QStringLiteral("bad arguments"));

    // The filled Bill.db, kept when asked.
    QTemporaryDir scratch;
    const QString keep = BenchGoals::option(args, QStringLiteral("--db"));
    const QString filled = keep.isEmpty() ? scratch.filePath(QStringLiteral("filled.db")) : keep;
    if (!BillFill::ensureFilled(filled, TestHome::templateDir() + QStringLiteral("/Bill.db"), records))
        return notRun(QStringLiteral("cannot fill Bill.db"));

    // The program folder: the filled Bill.db, the link to viva-sim on a port of its own.
    QTemporaryDir folder(BenchGoals::option(args, QStringLiteral("--dir"), QDir::tempPath())
                         + QStringLiteral("/kelvan-bench-web-XXXXXX"));
    const QString home = folder.path();
    QDir().mkpath(home + QStringLiteral("/Data"));
    const QString bill = home + QStringLiteral("/Data/Bill.db");
    if (!QFile::copy(filled, bill) || !QFile::setPermissions(bill, QFile::ReadOwner | QFile::WriteOwner))
        return notRun(QStringLiteral("cannot copy Bill.db"));
    const quint16 simPort = freePort();
    {
        QFile ini(home + QStringLiteral("/ComInit.INI"));
        if (!ini.open(QIODevice::WriteOnly))
            return notRun(QStringLiteral("cannot write ComInit.INI"));
        ini.write("[ConnectMode]\nMode=1\n\n[TCP]\nIPADD=127.0.0.1\nPort=" + QByteArray::number(simPort) + "\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVAN_TEMPLATE_DIR"), TestHome::templateDir());
    {
        QProcess setPassword;
        setPassword.setProcessEnvironment(env);
        setPassword.start(bin + QStringLiteral("/kelvan"),
                          {QStringLiteral("--home"), home, QStringLiteral("--set-password"), QStringLiteral("管理员")});
        setPassword.write("bench-pass\n");
        setPassword.closeWriteChannel();
        if (!setPassword.waitForFinished(60000) || setPassword.exitCode() != 0)
            return notRun(QStringLiteral("--set-password failed"));
    }

    QProcess kelvan;
    kelvan.setProcessEnvironment(env);
    kelvan.start(bin + QStringLiteral("/kelvan"),
                 {QStringLiteral("--home"), home, QStringLiteral("--headless"), QStringLiteral("--web-port"), QStringLiteral("0")});
    QByteArray kelvanErr;
    const QRegularExpressionMatch web =
        waitLine(kelvan, true, QRegularExpression(QStringLiteral("web view on http://127\\.0\\.0\\.1:(\\d+)")), 120000,
                 &kelvanErr);
    if (!web.hasMatch()) {
        std::fprintf(stderr, "%s\n", kelvanErr.constData());
        return notRun(QStringLiteral("the web view did not start"));
    }
    const quint16 webPort = quint16(web.captured(1).toUInt());
    QByteArray answer;
    httpGet(webPort, "/login", QByteArray(), "POST", "name=" + QUrl::toPercentEncoding(QStringLiteral("管理员")) + "&password=bench-pass",
            &answer);
    const QRegularExpressionMatch cookieMatch =
        QRegularExpression(QStringLiteral("Set-Cookie: (kelvan_session=[0-9a-f]+)")).match(QString::fromLatin1(answer));
    if (!cookieMatch.hasMatch())
        return notRun(QStringLiteral("login failed"));
    const QByteArray cookie = cookieMatch.captured(1).toLatin1();
    const QDate today = QDate::currentDate();
    const QByteArray monthQuery = "/charges?q=1&unpaid=1&paid=1&from=" + today.addDays(-30).toString(Qt::ISODate).toLatin1()
                                  + "T00:00&to=" + today.addDays(1).toString(Qt::ISODate).toLatin1() + "T00:00";
    say(QStringLiteral("program folder %1: %2 records held; %3 records per round, %4 rounds of each kind, %5 clients "
                       "polling every %6 ms")
            .arg(home)
            .arg(records)
            .arg(burst)
            .arg(rounds)
            .arg(clientCount)
            .arg(pollMs));

    Samples samples;
    std::vector<double> without, with;
    for (int round = 0; round < 2 * rounds; ++round) {
        const bool polled = round % 2 == 1;
        const qint64 before = maxId(bill);
        std::unique_ptr<Clients> clients;
        if (polled)
            clients = std::make_unique<Clients>(clientCount, webPort, cookie, monthQuery, pollMs, &samples);
        QProcess sim;
        sim.start(bin + QStringLiteral("/viva-sim"),
                  {QStringLiteral("--port"), QString::number(simPort), QStringLiteral("--burst"), QString::number(burst),
                   QStringLiteral("--seed"), QString::number(round + 1)});
        // The first stored record starts the clock (the program connects again first).
        QElapsedTimer clock;
        clock.start();
        qint64 firstAt = -1;
        QByteArray simOut;
        const QRegularExpression done(QStringLiteral("^done %1$").arg(burst), QRegularExpression::MultilineOption);
        bool finished = false;
        while (clock.elapsed() < 600000) {
            // Not too often: this process's own reading must not take the program's share.
            sim.waitForReadyRead(20);
            simOut += sim.readAllStandardOutput();
            if (firstAt < 0 && maxId(bill) > before)
                firstAt = clock.elapsed();
            if (done.match(QString::fromLatin1(simOut)).hasMatch()) {
                finished = true;
                break;
            }
        }
        const qint64 doneAt = clock.elapsed();
        clients.reset();
        sim.terminate();
        sim.waitForFinished(30000);
        if (!finished || firstAt < 0)
            return notRun(QStringLiteral("round %1: the intake did not finish").arg(round + 1));
        const qint64 stored = maxId(bill) - before;
        const double rate = double(burst) * 1000.0 / double(std::max<qint64>(1, doneAt - firstAt));
        (polled ? with : without).push_back(rate);
        say(QStringLiteral("round %1 (%2): %3 records stored, %4 records/s")
                .arg(round + 1)
                .arg(polled ? QStringLiteral("clients polling") : QStringLiteral("no clients"))
                .arg(stored)
                .arg(rate, 0, 'f', 1));
    }
    kelvan.terminate();
    kelvan.waitForFinished(60000);

    const auto latency = [&](const std::vector<double> &v) {
        return QStringLiteral("p99 %1 ms (median %2 ms, %3 requests, %4 failed)")
            .arg(percentile(v, 0.99), 0, 'f', 1)
            .arg(median(v), 0, 'f', 1)
            .arg(v.size())
            .arg(samples.failures);
    };
    const double p99Today = percentile(samples.today, 0.99);
    const double p99Month = percentile(samples.month, 0.99);
    BenchGoals::report(goalToday(), latency(samples.today),
                       !samples.today.empty() && samples.failures == 0 && p99Today < LatencyGoalMs);
    BenchGoals::report(goalMonth(), latency(samples.month),
                       !samples.month.empty() && samples.failures == 0 && p99Month < LatencyGoalMs);
    const double ratio = median(with) / median(without);
    BenchGoals::report(goalIntake(),
                       QStringLiteral("%1 (%2 vs %3 records/s)")
                           .arg(ratio, 0, 'f', 2)
                           .arg(median(with), 0, 'f', 1)
                           .arg(median(without), 0, 'f', 1),
                       ratio >= IntakeRatioGoal);
    return 0;
}
