#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>

// GridPrimTrk: the list of trunks of the combined view, one row per trunk index 0-14
// (its row header shows the trunk's number, index + 1), an icon column and "外线号码".
// Kinds: 0 clear; 1 outgoing and "呼出"; 2 outgoing and the number; 3 incoming and the
// number, or "呼入" when there is none; 4 incoming and the number as given. The icon is
// model state (DirectionRole); the view draws it centred.
class TrunkListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int Trunks = 15;
    enum Column { IconColumn, NumberColumn, ColumnCount };
    enum Direction { None = 0, Outgoing = 1, Incoming = 2 };
    enum Role { DirectionRole = Qt::UserRole + 1 };

    explicit TrunkListModel(QObject *parent = nullptr);

    // SetGridPrimTrk: one row. A trunk outside 0-14 or a kind outside 0-4 changes nothing.
    void SetGridPrimTrk(int trunk, int kind, const QString &number);
    // Every row clear.
    void clear();

    Direction direction(int trunk) const;
    QString numberText(int trunk) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        Direction direction = None;
        QString text;
    };
    std::array<Row, Trunks> m_rows;
};
