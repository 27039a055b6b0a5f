#pragma once

#include "billing/charges/BillReader.h"
#include "billing/charges/ChargeJobs.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

// The records grid ("详细话单", GridRecords) over a query of any size: the first screen
// comes at once, further pages are read when the view scrolls to them (fetchMore), by key
// in the query's own order, on the reader's thread. Sorting by a column reads the whole
// query again in that order (ORDER BY), from the first page.
class ChargeRecordsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The first screen, then larger pages: each page of a period query sorts the period's
    // records again, so fewer pages read the rest sooner.
    static constexpr int PageSize = 200;
    static constexpr int NextPageSize = 10000;
    // Roles beside the shown text.
    enum Roles { IdRole = Qt::UserRole + 1, PaidRole, FieldRole };

    explicit ChargeRecordsModel(QObject *parent = nullptr);
    ~ChargeRecordsModel() override;

    void setReader(BillReader *reader) { m_reader = reader; }
    void setTitles(const QStringList &titles);

    // Starts reading c from the first page (cancelling what was being read). A condition
    // without a snapshot gets one with its first page (firstPageReady tells it).
    void start(const ChargeCondition &c);
    void clear();
    void cancel();
    bool isLoading() const { return m_ticket != 0; }
    const ChargeCondition &condition() const { return m_condition; }

    // The order: by ID (sortingAllowed off, or no column chosen) or by a column.
    void setSortingAllowed(bool allowed);
    bool sortingAllowed() const { return m_sortingAllowed; }
    ChargeSql::RecordsOrder order() const { return m_order; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The stored fields of a shown row (BillField order); empty out of range.
    QVariantList rowValues(int row) const;
    // The shown row of a record, -1 when not shown.
    int rowOfId(qint64 id) const;
    // A record's paid mark changed in the table: the row shows it (the table first, then
    // this copy).
    void setPaid(qint64 id, bool paid);
    bool hasMore() const { return m_more; }

Q_SIGNALS:
    void firstPageReady(qint64 maxId, int rows);
    void pageLoaded(int rows);
    void failed(const QString &error);

private:
    void post(bool first);
    void accept(const ChargeJobs::Page &page, bool first);

    BillReader *m_reader = nullptr;
    QStringList m_titles;
    ChargeCondition m_condition;
    ChargeSql::RecordsOrder m_order;
    bool m_sortingAllowed = true;
    QList<QVariantList> m_rows;
    QHash<qint64, int> m_rowOfId;
    bool m_more = false;
    quint64 m_ticket = 0;
};

// One of the grids of "话单统计": per caller (GridCaller), per class (GridCls) or per caller
// and class for the selected caller (GridCallerCls). The rows are the whole result.
class ChargeStatsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ChargeStatsModel(ChargeSql::Aggregate kind, QObject *parent = nullptr);

    ChargeSql::Aggregate kind() const { return m_kind; }
    void setRows(const QList<ChargeJobs::StatRow> &rows);
    const QList<ChargeJobs::StatRow> &rows() const { return m_rows; }
    void clear() { setRows({}); }

    // Sums over all rows.
    qint64 totalCount() const;
    qint64 totalCents() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Asks for the rows again in that order (the owner reads them: sortRequested).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    void sortRequested(int column, bool descending);

private:
    ChargeSql::Aggregate m_kind;
    QList<ChargeJobs::StatRow> m_rows;
};
