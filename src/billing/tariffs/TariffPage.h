#pragma once

#include <QWidget>

class QMenu;
class QPushButton;
class QTableView;
class TariffFamily;

// The page "本机费率" (TabSheet1): the grid GridFee on the tariff model and the buttons
// "费率提取", "费率下传", "增加", "编辑", "保存", "取消", "删除", with the grid's pop-up
// "取消操作". Rows are drawn in the colour of their state. Enter moves to the next column,
// from the last to the first column of the next row; moving to another row saves the
// edited one; a click on a column title sorts by it.
class TariffPage : public QWidget
{
    Q_OBJECT
public:
    explicit TariffPage(TariffFamily *family, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    QMenu *popup() const { return m_popup; }

    // The page is being opened: read-only unless the operator holds right 76 (decided
    // now), and the rows read again.
    void reopen();
    bool isReadOnly() const;

    // The colour a row's text is drawn in; invalid for the normal colour.
    static QColor textColorFor(int state);

public Q_SLOTS:
    void moveNext();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepCurrent();
    void restoreCurrent();
    int currentRow() const;

    TariffFamily *m_family;
    QTableView *m_grid;
    QMenu *m_popup;
    int m_keptIndex = -1;
    int m_keptColumn = 0;
};
