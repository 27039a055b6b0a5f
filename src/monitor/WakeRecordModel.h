#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QSet>
#include <QString>

#include <vector>

// The list of the window "叫醒记录": today's rows of WakeRecord (Switch.db), read-only,
// in the order they were added. Columns: CsId (hidden), "状态" ("叫醒成功" for 1,
// "叫醒失败" otherwise), "记录时间" ("yyyy-MM-dd HH:mm"), "物理地址", "分机号码",
// "叫醒时间", "备注" (hidden). The text of rows with status 1 is red, of all others
// fuchsia; a failure that used the last attempt is bold (while the program runs).
class WakeRecordModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { CsId, CsWakeType, CsTime, CsIndex, CsCode, CsWakeTime, CsInfo, ColumnCount };
    enum Role {
        TextColorRole = Qt::UserRole + 1, // "#RRGGBB"
        BoldRole,                         // bool
        SortRole,                         // the stored value, for sorting by a title click
    };

    explicit WakeRecordModel(QObject *parent = nullptr);

    static QString columnKey(int column);
    static bool isHidden(int column) { return column == CsId || column == CsInfo; }

    // Reads the rows stored on or after the start of `day` again. False on a read error.
    bool reload(const QDate &day);
    QDate day() const { return m_day; }
    // Marks a row (by CsId) as the failure of a last attempt.
    void markLastAttempt(qint64 id);

    QString shown(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        qint64 id = 0;
        int type = 0;
        QString time;
        QString index;
        QString code;
        QString wakeTime;
        QString info;
    };
    QDate m_day;
    std::vector<Row> m_rows;
    QSet<qint64> m_lastAttempts;
};
