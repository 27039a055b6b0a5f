#pragma once

#include "params/night/NightCodec.h"

#include "link/LinkTypes.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>

// The night-service array: the twelve periods of table AutoTimes in memory, and at the
// same time the model of the grid GridAutoTime, so that grid and array cannot disagree.
//
// Model row p is period p (grid row p + 1; grid row 0 is the view's header). Columns:
// 0 the period number, 1 its label ("1"-"6", "周六", "周日"), 2 the begin time, 3 the
// end time, 4 the explanation. A time that is not set shows, and is kept in memory, as
// an empty text; the table keeps "FFFF".
//
// A time reported by the exchange goes through DecodeAutoTime: the table row first (a
// bound UPDATE), then the entry and the grid. When the table update fails nothing else
// changes.
class NightModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { PeriodColumn = 0, LabelColumn, BeginColumn, EndColumn, InfoColumn, ColumnCount };

    struct Entry
    {
        QString begin; // "hh:mm" or empty, at most 8 characters
        QString end;   // "hh:mm" or empty, at most 8 characters
        QString info;  // at most 200 characters
    };

    explicit NightModel(QObject *parent = nullptr);

    // Fills the entries from AutoTimes (the row with CsIndex p into entry p): a time that
    // is no time of day (such as "FFFF") becomes empty, the explanation is cut to 200
    // characters. False when the table cannot be read.
    bool LoadAutoTimes();

    // One received time: which is 1 (begin) or 2 (end), text the period ("%4.4X")
    // followed by the time field. True when it was stored; ignored input and a failed
    // table update return false and change nothing.
    Decode DecodeAutoTime(int which, const QString &text);

    // The entry of a period 0-11 (an empty entry outside).
    Entry entry(int period) const;
    // The time of a period in the column's memory copy (BeginColumn or EndColumn).
    QString time(int period, int column) const;

    // The title of a column as the grid's header shows it.
    static QString columnTitle(int column);
    // Grid rows 1-12 are periods 0-11.
    static int periodOfGridRow(int gridRow) { return gridRow >= 1 && gridRow <= NightCodec::PeriodCount ? gridRow - 1 : -1; }

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::array<Entry, NightCodec::PeriodCount> m_entries;
};
