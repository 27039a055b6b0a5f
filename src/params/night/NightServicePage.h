#pragma once

#include <QWidget>

class NightFamily;
class QPushButton;
class QTableView;

// The page "夜服时段" (TabAutoTime): the grid GridAutoTime on the night-service model and
// below it BitBtn_AutoTime "参数提取". The page only forwards the operator's actions to
// NightFamily.
class NightServicePage : public QWidget
{
    Q_OBJECT
public:
    explicit NightServicePage(NightFamily *family, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }

public Q_SLOTS:
    void GridAutoTimeDblClick();
    void BitBtn_AutoTimeClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    NightFamily *m_family;
    QTableView *m_grid;
};
