#pragma once

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>

class ExchangeLink;

// The latest 240 received characters, oldest first, for the buffer view of the signalling
// monitor. Characters fill the places from the position on; once all are used, each new
// one pushes the oldest out. A ring underneath, so a character costs the same whatever the
// fill.
class MonitorBufferStore
{
public:
    static constexpr int Size = 240;

    void add(QChar c);
    // The characters in order; only the last Size of a longer text can stay.
    void add(QStringView text);
    // Place i (0 oldest); an empty character beyond what is stored.
    QChar at(int i) const;
    int position() const { return m_count; }
    // Empties the places and sets the position to 0.
    void clear();
    // Sets the position back to 0: the next character goes to place 0 again, the others
    // stay until overwritten.
    void rewind();

private:
    std::array<QChar, Size> m_chars{};
    int m_start = 0; // ring index of place 0
    int m_count = 0;
};

// The buffer view's grid GridVoc as a model: 20 rows of 12 cells, place i at row i / 12,
// column i % 12; CR and LF are shown as "#". Headers number the columns 0-11 and the rows
// 0-19.
class MonitorBufferModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int Columns = 12;
    static constexpr int Rows = 20;

    explicit MonitorBufferModel(const MonitorBufferStore &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The store changed: every cell is drawn again.
    void refresh();

private:
    const MonitorBufferStore &m_store;
};

// One line of the monitor's log, with the separator line after it or not. A received line
// is kept as it came (passwords masked) with its time, and only formatted when it is shown
// or saved. The characters of all lines lie in one text of the log: a busy link then costs
// the monitor a few bytes per line, not a formatted text and an allocation.
struct MonitorEntry
{
    enum class Kind : quint8 { Received, Text };
    qsizetype start = 0;    // the line's first character in the log's text
    int length = 0;
    int msecsOfDay = 0;     // Received: when it came
    Kind kind = Kind::Text; // Received: the line as it came; Text: the line as shown
    bool separated = false; // the separator line follows
};

// The monitor's log: the entries and the rows they make (one, or two with the separator).
//
// It keeps the newest maxLines() lines (a line with its separator counts once): a monitor
// left open on a busy link does not grow without end. Once older lines have gone, the
// first row says how many (droppedText()). Rows are also counted from the last clear()
// ("global" rows, notice row left out), so that a view that shows part of the log can
// tell which of its rows have gone since.
class MonitorLog
{
public:
    static constexpr qsizetype DefaultMaxLines = 200000;
    static QString droppedText(qsizetype lines)
    {
        return QStringLiteral("（较早的%1行信令已丢弃）").arg(lines);
    }

    void append(MonitorEntry::Kind kind, QStringView line, bool separated, int msecsOfDay = 0);
    void clear();
    bool isEmpty() const { return lines() == 0 && m_dropped == 0; }
    // The most lines kept (at least 1); fewer lines are dropped at once, the oldest first.
    void setMaxLines(qsizetype lines);
    qsizetype maxLines() const { return m_maxLines; }
    // Lines kept, and lines dropped since the last clear().
    qsizetype lines() const { return m_entries.size() - m_first; }
    qsizetype droppedLines() const { return m_dropped; }
    // Rows as the log shows them, separator lines and the dropped-lines row included.
    qsizetype rows() const { return m_rows + (m_dropped > 0 ? 1 : 0); }
    QString row(qsizetype r) const;
    QStringList allRows() const;

    // The rows of the lines dropped so far (global rows below this are gone).
    qsizetype droppedRows() const { return m_droppedRows; }
    // Rows of the kept lines (without the dropped-lines row).
    qsizetype keptRows() const { return m_rows; }
    // The kept row k (0 is the first row of the oldest kept line); empty out of range.
    QString keptRow(qsizetype k) const;

private:
    // The row among the kept rows where entry i (an index into m_entries) begins.
    qsizetype startOf(qsizetype i) const;
    // The entry's line as the log shows it (without the separator).
    QString shown(const MonitorEntry &e) const;
    void dropOldest();
    void compact();

    QList<MonitorEntry> m_entries;  // those before m_first have been dropped
    qsizetype m_first = 0;
    QString m_text;                 // the characters of every line, one after the other
    QList<qsizetype> m_unseparated; // the entries without a separator, ascending (TCP sends)
    qsizetype m_rows = 0;           // rows of the kept lines
    qsizetype m_dropped = 0;
    qsizetype m_droppedRows = 0;
    qsizetype m_maxLines = DefaultMaxLines;
};

// The log Memo_Show as a model: one row per log line, the lines of the monitor's log. Rows
// appear when published (SignalMonitor::tick), so a burst of lines costs one update of
// the view, and not while the log is held ("暂停显示"). Rows of lines the log has dropped
// leave the model at the next publish (rowsRemoved at the top), so a view scrolled back
// keeps its place.
class MonitorLogModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit MonitorLogModel(const MonitorLog &log, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Shows the lines collected since the last publish, unless held.
    void publish();
    bool isHeld() const { return m_held; }
    void setHeld(bool held);
    // The log was emptied.
    void cleared();

private:
    const MonitorLog &m_log;
    bool m_notice = false;   // row 0 is the dropped-lines row
    qsizetype m_base = 0;    // the global row of the first shown line row
    qsizetype m_shown = 0;   // line rows shown (without the dropped-lines row)
    bool m_held = false;
};

// Where the signalling monitor's text went: the full path on success, otherwise the reason.
struct MonitorSaveResult
{
    bool ok = false;
    QString path;
    QString error;
};

// SaveMonitorText: writes header and lines, each ended by CR LF, as UTF-8, to
// folder/prefix + yyyy-MM-dd + "-" + HHmmss + ".txt" (the time given), creating the folder.
// The file is replaced as a whole (QSaveFile), so a failed save never leaves a cut file; a
// second save within the same second replaces the first. The file is its owner's only
// (0600), as the databases are: the traffic shows numbers dialled and account numbers.
MonitorSaveResult SaveMonitorText(const QString &folder, const QString &prefix, const QString &header,
                                  const QStringList &lines, const QDateTime &now);

// The signalling monitor without its window: while attached to the link it collects the
// sent and received log lines (passwords already masked by the link) and the received
// characters for the buffer view, as the three display switches say.
//
// Attached only while the window is open, so the link formats nothing for it otherwise.
// The log and the buffer keep their contents while detached; only clearLog/clearBuffer
// empty them. The log keeps the newest lines up to its bound (MonitorLog::maxLines). What arrives is collected at once and shown by the publish timer, a QTimer
// owned here (PublishMs after the first news; tick() is its step): a busy link costs the
// views a few updates a second, not one per line or character.
class SignalMonitor : public QObject
{
    Q_OBJECT
public:
    static constexpr int PublishMs = 50;
    static QString separator() { return QStringLiteral("--+------------+------------------------------------------------------"); }
    static QString saveHeader() { return QStringLiteral("命令    内  容"); }
    static QString savePrefix() { return QStringLiteral("report"); }

    explicit SignalMonitor(QObject *parent = nullptr);
    ~SignalMonitor() override;

    // The monitor-open flag: connected to the link's monitor signals from attach to detach.
    // Detaching sets the buffer position back to 0, as every character that arrives while
    // nobody watches would.
    void attach(ExchangeLink &link);
    void detach();
    bool isAttached() const { return m_link != nullptr; }

    // "显示接收信令": the receive log and the feeding of the buffer view (unticked, the
    // buffer position goes back to 0 with each received character).
    bool showReceive() const { return m_showReceive; }
    void setShowReceive(bool on) { m_showReceive = on; }
    // "显示发送信令": the send log.
    bool showSend() const { return m_showSend; }
    void setShowSend(bool on) { m_showSend = on; }
    // "显示缓冲数据": the buffer view.
    bool showBuffer() const { return m_showBuffer; }
    void setShowBuffer(bool on) { m_showBuffer = on; }
    // "暂停显示": the log on screen holds still; lines keep being collected.
    bool isHeld() const { return m_logModel.isHeld(); }
    void setHeld(bool held);

    // What the link hands over (also callable directly).
    void receiveLine(int msecsOfDay, const QString &line);
    void sendLine(const QString &line, bool withSeparator);
    void receiveText(const QString &text);
    void receiveChar(QChar c) { receiveText(QString(c)); }

    // MonitorLine: the line, then the separator line.
    void monitorLine(const QString &line);

    // The whole log, shown or not yet, as the log shows it.
    QStringList lines() const;
    qsizetype lineCount() const { return m_log.rows(); }
    // The bound of the log in lines (MonitorLog::DefaultMaxLines at first).
    void setMaxLines(qsizetype lines) { m_log.setMaxLines(lines); }
    const MonitorLog &log() const { return m_log; }
    void clearLog();   // "清除信令显示"
    void clearBuffer(); // "清除缓冲数据"

    const MonitorBufferStore &buffer() const { return m_buffer; }
    MonitorBufferModel *bufferModel() { return &m_bufferModel; }
    MonitorLogModel *logModel() { return &m_logModel; }

    // The publish timer's step: new log lines and the buffer view reach their models, and
    // the status line shows the link's drop counts as they are now.
    void tick();

    // What the link dropped since it was made (DropCountsShownText), for the window's
    // status line; empty while detached. Sent again by tick() when it changed.
    QString dropsText() const;
    const QTimer &publishTimer() const { return m_publish; }

    // "保存": the log as kept into folder (the program folder's report/), then the outcome
    // through the prompter: "文件保存成功，保存的文件在：" and the path (caption "保存文件"),
    // or "文本文件保存失败！" (caption "Warming") for an empty log or a failed write, the
    // reason on the next line for the latter. Returns what SaveMonitorText returned.
    MonitorSaveResult saveLog(const QString &folder, const QDateTime &now = QDateTime::currentDateTime()) const;

Q_SIGNALS:
    void dropsChanged(const QString &text);

private:
    void append(MonitorEntry::Kind kind, const QString &text, bool separated, int msecsOfDay = 0);
    void schedule();

    ExchangeLink *m_link = nullptr;
    QList<QMetaObject::Connection> m_connections;
    bool m_showReceive = true;
    bool m_showSend = true;
    bool m_showBuffer = true;
    bool m_bufferDirty = false;
    MonitorLog m_log;
    MonitorBufferStore m_buffer;
    MonitorBufferModel m_bufferModel{m_buffer};
    MonitorLogModel m_logModel{m_log};
    QTimer m_publish;
    QString m_dropsShown;
};
