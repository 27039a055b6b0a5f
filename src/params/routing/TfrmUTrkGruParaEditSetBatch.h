#pragma once

#include "params/batch/BatchWindow.h"
#include "params/routing/TrkGroupBatch.h"

class RoutingFamily;

// "中继组/全局参数批处理": the trunk-group batch window, opened by "批处理" (Button3) of
// Panel15. The frame (BatchWindow) gives the modes, the range, the fields, the buttons, the
// bar and the run; this window adds the trunk groups' own rules:
//  - the range "范围设置（中继组号1~11）", Edit_Begin starting at 0 and Edit_LastID at 11.
//    When Edit_Begin changes, empty becomes "0" and a value above 12 shows
//    "物理地址超出范围！" (caption "No") and becomes "0"; when Edit_LastID is left, empty
//    becomes "11" and a value above 11 shows the same and becomes "11";
//  - of the ten fields only "出局局号", "IP加发", "加发方式", "出局方式" and "是否等位" are
//    shown;
//  - "确认" hands the selection to RoutingFamily::runGroupBatch; a refused range puts the
//    focus on "到".
class TfrmUTrkGruParaEditSetBatch : public BatchWindow
{
    Q_OBJECT
public:
    static constexpr int Height = 286;

    explicit TfrmUTrkGruParaEditSetBatch(RoutingFamily *family, QWidget *parent = nullptr);

    // The window's selection as the plan takes it.
    TrkGroupBatch::Selection selection() const;

public Q_SLOTS:
    void Edit_BeginChange();
    void Edit_LastIDExit();

protected:
    void prepare() override;
    void confirm() override;

private:
    RoutingFamily *m_family;
};
