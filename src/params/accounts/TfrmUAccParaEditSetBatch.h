#pragma once

#include "params/accounts/AccBatch.h"
#include "params/batch/BatchWindow.h"

class AccountFamily;

// "帐号参数批处理": the account batch window, opened by the account page's "批处理"
// (ButtonAccSetAll). The frame (BatchWindow) gives the modes, the range, the boxes, the
// buttons, the bar and the run; this window adds the accounts' own rules:
//  - the range "范围设置（帐号物理地址0~" N - 1 "）", N the accounts in use; Edit_Begin starts
//    at 0, Edit_LastID at N - 1. When Edit_Begin changes, empty becomes "0" and a value
//    above N shows "物理地址超出范围！" (caption "No") and becomes "0"; when Edit_LastID is
//    left, empty becomes N - 1 and a value above N - 1 shows the same and becomes N - 1;
//  - the twelve boxes of AccBatch, the spares disabled; "累计押金" can be ticked only when
//    the values are set here;
//  - "确认" hands the selection to AccountFamily::runBatch, which checks the range again;
//    a range whose first number is after the last puts the focus on "到".
class TfrmUAccParaEditSetBatch : public BatchWindow
{
    Q_OBJECT
public:
    static constexpr int Height = 330;

    explicit TfrmUAccParaEditSetBatch(AccountFamily *family, QWidget *parent = nullptr);

    // The window's selection as the plan takes it.
    AccBatch::Selection selection() const;

public Q_SLOTS:
    void Edit_BeginChange();
    void Edit_LastIDExit();

protected:
    void prepare() override;
    void modeChosen(int mode) override;
    void confirm() override;

private:
    int extent() const;

    AccountFamily *m_family;
};
