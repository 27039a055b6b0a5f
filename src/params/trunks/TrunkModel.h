#pragma once

#include "link/LinkTypes.h"
#include "params/batch/BatchPlan.h"
#include "params/trunks/TrkCodec.h"
#include "params/trunks/TrkPresentation.h"
#include "params/trunks/TrkRecord.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <array>
#include <functional>

class ExtensionDirectory;

// The trunk array: 15 records indexed by trunk number, kept in step with table TrkPara,
// and at the same time the model of the grid GridTrkEx (row = trunk number, column keys
// of TrkGrid), so that grid and array cannot disagree. The grid shows as many rows as the
// exchange has trunks (system parameter 5).
//
// Every value reported by the exchange goes through DecodeTrkField(): the table row first
// (a bound UPDATE), then the record and the grid. When the table update fails the record
// and the grid stay as they were. A cell mark ("←", "→") set by a batch stays until the
// value of its column arrives for its trunk.
class TrunkModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        TickRole = Qt::UserRole + 1, // bool: the tick picture is drawn in the cell
        TextColorRole,               // QString "#RRGGBB": the font colour, when the column has one
    };

    explicit TrunkModel(QObject *parent = nullptr);

    // Fills the records from TrkPara (the row with CsIndex i into record i; trunks without
    // a row keep an empty record), clears the marks and shows `rows` trunks (1-15; anything
    // else shows all 15). extensionCount bounds the extensions the records may name. False
    // when the table cannot be read.
    bool LoadTrkPara(int rows, int extensionCount);
    int trunkCount() const { return m_rows; }
    int extensionCount() const { return m_extensionCount; }

    // One setting of one trunk, as message "42" carries it (trunk number and field) and as
    // the dispatcher cuts message "41" into items; what TrkCodec::decode refuses is
    // Rejected, a row that cannot be written leaves everything as it was (Ignored).
    Decode DecodeTrkField(int subCode, const QString &item);

    // The description, kept by the program only: trimmed and cut to 50 characters.
    bool setInfo(int trunk, const QString &text);

    // Where the flexible numbers of the extensions come from (not owned).
    void setExtensionDirectory(const ExtensionDirectory *directory);
    const ExtensionDirectory *extensionDirectory() const { return m_extensions; }
    // The outgoing office code of a trunk group, for the hidden board column.
    void setBoardSource(std::function<QString(int group)> source);

    // Batch marks ("←", "→"): each cell (row = trunk, column = GridTrkEx column) shows the
    // mark until the value of its column arrives for its trunk. An empty mark clears.
    void setMarks(const QList<BatchMark> &cells, const QString &mark);
    QString markOf(int trunk, const QString &key) const;
    // How many cells carry the mark.
    int markCount(const QString &mark) const;

    // The record of a trunk 0-14 (an empty record outside).
    const TrkRecord &record(int trunk) const;

    // The grid cell of a trunk and a column key; what it shows.
    QModelIndex cell(int trunk, const QString &key) const;
    QString shownText(int trunk, const QString &key) const;
    bool showsTick(int trunk, const QString &key) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The in-place edit of the Info column (GridTrkExUserChanged).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public Q_SLOTS:
    // An extension changed (its flexible number may be new): the extension columns of the
    // trunks that name it are shown again. A negative number refreshes them for every trunk.
    void extensionChanged(int physical);

Q_SIGNALS:
    // A record changed (a decode or the description).
    void recordChanged(int trunk);
    // The group-call slots of a trunk changed ("13"), for an open group-call dialog.
    void groupCallChanged(int trunk);

private:
    void showColumns(int trunk, int firstColumn, int lastColumn);
    TrkPresentation::Context context(int trunk) const;
    static int markKey(int trunk, int column) { return trunk * 64 + column; }

    std::array<TrkRecord, 15> m_records;
    int m_rows = 15;
    int m_extensionCount = 120;
    const ExtensionDirectory *m_extensions = nullptr;
    std::function<QString(int)> m_board;
    QHash<int, QString> m_marks;
};
