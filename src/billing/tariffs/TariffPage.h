#pragma once

#include "billing/tariffs/RowEditPage.h"

class QMenu;
class TariffFamily;

// The page "本机费率" (TabSheet1): the grid GridFee on the tariff model and the buttons
// "费率提取", "费率下传", "增加", "编辑", "保存", "取消", "删除", with the grid's pop-up
// "取消操作". Rows are drawn in the colour of their state; the grid edits as RowEditPage
// says.
class TariffPage : public RowEditPage
{
    Q_OBJECT
public:
    explicit TariffPage(TariffFamily *family, QWidget *parent = nullptr);

    QMenu *popup() const { return m_popup; }

    // The page is being opened: read-only unless the operator holds right 76 (decided
    // now), and the rows read again.
    void reopen();
    bool isReadOnly() const;

    // The colour a row's text is drawn in; invalid for the normal colour.
    static QColor textColorFor(int state);

private:
    TariffFamily *m_family;
    QMenu *m_popup;
};
