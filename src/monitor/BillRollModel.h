#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// GridBill, the rolling list of the combined view: today's unpaid call records, newest
// first, eleven at a time, with the scroll bar ScrollBill and the return timer
// RxTimerEvRollBill.
//
// The list reads Bill.db on a connection of its own, only with SELECTs, and never waits
// for a lock: the call-record writer goes on whatever the list does (WAL readers do not
// block it), and a read that finds the file busy keeps the list as it was.
//
// What the list holds is the IDs of today's unpaid records that pass the filters, in the
// order of arrival (ID). The view is a window of eleven of them, `position` records back
// from the newest; only those eleven rows are read in full. New records only add IDs
// (refreshNew); a new day, new filters or records paid elsewhere read the IDs again
// (reload).
class BillRollModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int GridRows = 12;   // the grid: a title row and eleven records
    static constexpr int RecordRows = 11;
    static constexpr int ReturnTicks = 16; // ticks after the last scrolling

    enum Column { ID, Caller, Recver, Dest, StartTime, TimeLength, Fee, Tag2, Total, FeeRatio, ColumnCount };
    enum Role {
        TextColorRole = Qt::UserRole + 1, // "#RRGGBB": the colour of the record's call class
        RecordIdRole,                     // qint64 Bill.ID
        CallClassRole,                    // int TShCls
    };

    explicit BillRollModel(QObject *parent = nullptr);
    ~BillRollModel() override;

    // The column's name ("ID", "Caller", ...) and title ("流水号", "主叫", ...).
    static QString columnKey(int column);
    static QString columnTitle(int column);

    // Opens the list's own connection to the call-record file and reads the list. False
    // (with the reason) when the file cannot be opened.
    bool open(const QString &billPath, QString *error = nullptr);
    void close();
    bool isOpen() const;

    // The time the list counts "today" from (tests set their own).
    void setClock(std::function<QDateTime()> clock);
    QDate day() const { return m_day; }

    // EditCaller: records whose caller begins with the trimmed text (none when empty).
    // EditCalled: records whose called number begins with the trimmed text, from three
    // characters on. The text matches literally ("%", "_" and quotes are no wildcards).
    // Both filters apply together. Each change reads the list again and shows the newest.
    void setCallerText(const QString &text);
    void setCalledText(const QString &text);
    QString callerFilter() const { return m_caller; }
    QString calledFilter() const { return m_called; }

    // Reads the IDs again for the current day and filters and shows the newest records.
    // False on a read error (the list stays as it was).
    bool reload();
    // Adds the records stored since the last read and shows the newest records (a new
    // day reads everything again). A record paid since the last read stays until reload.
    bool refreshNew();

    // The records in the list (the scroll bar's maximum).
    int recordCount() const { return int(m_ids.size()); }
    int scrollMaximum() const { return recordCount(); }
    int scrollPageStep() const { return GridRows - 2; }
    // How many records back from the newest the top row is.
    int position() const { return m_position; }

    // ResetRollBill: position 0, the newest record at the top.
    void ResetRollBill();
    // SetRollBill: the top row p records back from the newest.
    void SetRollBill(int p);
    // RollBillBy: moves the window by d records (negative: older records).
    void RollBillBy(int d);
    // The scroll bar moved (a step, a page, or the thumb released at newPosition): the
    // list follows and the return timer starts counting again.
    void scrolled(int newPosition);

    // RxTimerEvRollBill: one second. After 16 ticks without scrolling the list is read
    // again, shows the newest records and the timer stops.
    void tick();
    const QTimer &returnTimer() const { return m_returnTimer; }

    // The cell text by row (0-10) and column key; what a test or the bench reads.
    QString shown(int row, const QString &key) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // Position, maximum or page step changed: the scroll bar follows.
    void scrollChanged();

private:
    struct Row
    {
        qint64 id = 0;
        QString caller;
        QString recver;
        QString dest;
        QString startTime;
        qint64 timeLen = 0;
        double total = 0;
        double tag = 0;
        double ratio = 0;
        int callClass = 8;
    };
    static Row rowOf(const QSqlQuery &q);
    QString filterTerms() const;
    void bindFilters(QSqlQuery &q) const;
    QString dayStart() const;
    void showWindow();
    void setFilters(QString caller, QString called); // by value: callers pass the members
    void restartReturnTimer();
    QDate today() const;

    QString m_connection;
    std::function<QDateTime()> m_clock;
    QDate m_day;
    QString m_caller;
    QString m_called;
    std::vector<qint64> m_ids; // ascending
    qint64 m_top = 0;          // the highest Bill.ID when the IDs were read
    std::vector<Row> m_rows;   // the window, newest first
    int m_position = 0;
    int m_ticks = 0;
    QTimer m_returnTimer;
    std::unique_ptr<QSqlQuery> m_rowQuery; // prepared once
    std::unique_ptr<QSqlQuery> m_newQuery; // prepared once per day and filters
};
