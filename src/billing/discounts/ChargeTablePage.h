#pragma once

#include <QString>
#include <QWidget>

class ChargeTableFamily;
class QCheckBox;
class QPushButton;
class QTableView;

// The page of the discount periods ("折价时段", TabSheet2, grid GridPabxTime, "批量设置")
// or of the deposit grades ("押金策略", TabCre, grid GridCre, "全部设置"): the grid, the
// tick box that sends a value to every row, and "参数提取". A double-click or Enter on a
// cell edits that value; the fixed columns are drawn as headings.
class ChargeTablePage : public QWidget
{
    Q_OBJECT
public:
    struct Names
    {
        QString page;
        QString title;
        QString grid;
        QString everyRow;     // the tick box's object name
        QString everyRowText; // "批量设置", "全部设置"
        QString read;         // the button's object name
    };
    static Names periodNames();
    static Names gradeNames();

    ChargeTablePage(ChargeTableFamily *family, const Names &names, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    QCheckBox *everyRow() const { return m_everyRow; }

public Q_SLOTS:
    void gridDblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ChargeTableFamily *m_family;
    QTableView *m_grid;
    QCheckBox *m_everyRow;
    QPushButton *m_read;
};
