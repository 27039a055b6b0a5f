#pragma once

#include "params/batch/BatchWindow.h"
#include "params/trunks/TrkBatch.h"

class TrunkFamily;

// "中继参数批处理": the trunk batch window, opened by "批处理" (Button2) of the trunk page.
// The frame (BatchWindow) gives the modes, the range, the fields, the buttons, the bar and
// the run; this window adds the trunks' own rules:
//  - the 24 fields of TrkBatch ("备用" disabled);
//  - the range in trunk numbers 1-N, N the trunks of the grid: "范围设置（中继物理地址1~N）",
//    Edit_Begin starts at 1, Edit_LastID at N. When Edit_Begin changes, empty becomes "1"
//    and a value outside 1-N shows "物理地址超出范围！" (caption "No") and becomes "1";
//    Edit_LastID likewise becomes N;
//  - "确认" hands the selection (trunks counted from 0) to TrunkFamily::runBatch; a refused
//    range puts the focus on "到".
class TfrmUTrkParaEditSetBatch : public BatchWindow
{
    Q_OBJECT
public:
    static constexpr int Height = 339;

    explicit TfrmUTrkParaEditSetBatch(TrunkFamily *family, QWidget *parent = nullptr);

    // The window's selection as the plan takes it.
    TrkBatch::Selection selection() const;

public Q_SLOTS:
    void Edit_BeginChange();
    void Edit_LastIDChange();
    void BitBtn_okClick() { confirm(); }

protected:
    void prepare() override;
    void confirm() override;

private:
    int extent() const;

    TrunkFamily *m_family;
};
