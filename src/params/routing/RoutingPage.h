#pragma once

#include <QWidget>

#include <functional>

class QAbstractItemModel;
class QPushButton;
class QTableView;
class RoutingFamily;
class TrunksPage;
class TrunksPage;

// What the routing pages share: a read-only grid on one of the family's models, where a
// double-click or Enter (the grid's KeyDown) hands the current cell to the family as grid
// row (from 1; 0 without a current cell, the title row) and column.
class RoutingGridPage : public QWidget
{
    Q_OBJECT
public:
    QTableView *grid() const { return m_grid; }

protected:
    RoutingGridPage(const QString &name, const QString &gridName, QAbstractItemModel *model,
                    std::function<void(int gridRow, int column)> edit, QWidget *parent);
    // A button under the grid, at the right, in the order added.
    QPushButton *addButton(const QString &name, const QString &text);
    bool eventFilter(QObject *watched, QEvent *event) override;

    void editCurrent();

private:
    QTableView *m_grid;
    std::function<void(int, int)> m_edit;
    class QHBoxLayout *m_buttons;
};

// "智能路由" (TabSheet4), a page of "中继参数": GridTrkRoute and ButtonRoute "参数提取".
class SmartRoutePage : public RoutingGridPage
{
    Q_OBJECT
public:
    explicit SmartRoutePage(RoutingFamily *family, QWidget *parent = nullptr);
};

// "局向字头" (TabSheet8), a page of "中继参数": GridAutoWay with Button6 "参数提取", Button7
// "全部清除" and Button8 "用电脑数据替换".
class DirectionPrefixPage : public RoutingGridPage
{
    Q_OBJECT
public:
    explicit DirectionPrefixPage(RoutingFamily *family, QWidget *parent = nullptr);
};

// "虚拟路由" (TabSheet3), page 8 of the parameter window: GridRouter and BintRouter
// "参数提取".
class VirtualRoutePage : public RoutingGridPage
{
    Q_OBJECT
public:
    explicit VirtualRoutePage(RoutingFamily *family, QWidget *parent = nullptr);
};

// "中继组参数" (TabTrkGroup), a page of "中继参数": the twelve trunk groups read-only in
// GridTrkGroup, and the panel Panel15 with Button3 "批处理" (the trunk-group batch) and
// ButtonDownGroupTrk "参数提取".
class TrunkGroupPage : public QWidget
{
    Q_OBJECT
public:
    explicit TrunkGroupPage(RoutingFamily *family, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }

public Q_SLOTS:
    void Button3Click();
    void ButtonDownGroupTrkClick();

private:
    RoutingFamily *m_family;
    QTableView *m_grid;
    class TfrmUTrkGruParaEditSetBatch *m_batchWindow = nullptr;
};

// Puts "局向字头" (TabSheet8), "智能路由" (TabSheet4) and "中继组参数" (TabTrkGroup) into the
// trunk page's page control, after "一般中继参数".
void addRoutingPages(TrunksPage *trunks, RoutingFamily *family);
