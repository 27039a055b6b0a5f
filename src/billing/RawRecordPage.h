#pragma once

#include <QDateTime>
#include <QWidget>

class QDateTimeEdit;
class QGroupBox;
class QPushButton;
class QSqlQueryModel;
class QTableView;

// The page "原始话单无效话单" (TabSheet7) of the parameter window: the raw records that
// were accepted (OrginBill) and those that were rejected (BadBill, with the reason), each
// in a read-only grid queried by the time of receipt.
class RawRecordPage : public QWidget
{
    Q_OBJECT
public:
    explicit RawRecordPage(QWidget *parent = nullptr);

    // The "查询" buttons: rows of the table received between the two pickers (the end
    // minute included). A database error shows "出现查询错误！" and returns false.
    bool queryOrgin();
    bool queryBad();

    // Sets all four pickers to the given time (showing the page uses now).
    void setPickers(const QDateTime &time);
    // Empties both grids and ends their queries.
    void closeQueries();

    QSqlQueryModel *orginModel() const { return m_orginModel; }
    QSqlQueryModel *badModel() const { return m_badModel; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Side
    {
        QGroupBox *box = nullptr;
        QDateTimeEdit *start = nullptr;
        QDateTimeEdit *end = nullptr;
        QPushButton *query = nullptr;
        QTableView *grid = nullptr;
    };
    Side buildSide(const QString &name, const QString &title, QSqlQueryModel *model);
    bool runQuery(const char *table, const Side &side, QSqlQueryModel *model);

    QSqlQueryModel *m_orginModel = nullptr;
    QSqlQueryModel *m_badModel = nullptr;
    Side m_orgin;
    Side m_bad;
};
