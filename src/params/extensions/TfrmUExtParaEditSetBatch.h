#pragma once

#include "params/batch/BatchWindow.h"
#include "params/extensions/ExtBatch.h"

class ExtensionFamily;

// "分机参数批处理": the extension batch window, opened by the extension page's "批处理"
// (ButtonExtSetAll). The frame (BatchWindow) gives the modes, the range, the 52 fields
// (ExtBatch's boxes, the not-selectable ones disabled), the buttons, the bar and the run;
// this window adds the extensions' own rules:
//  - the range "范围设置（分机物理地址0~" N - 1 "）", N the extensions the family covers;
//    Edit_Begin starts at 0, Edit_LastID at N - 1. When Edit_Begin changes, empty becomes
//    "0" and a value above N shows "物理地址超出范围！" (caption "No") and becomes "0"; when
//    Edit_LastID is left, empty becomes N - 1 and a value above N - 1 shows the same and
//    becomes N - 1;
//  - "累计押金" can be ticked only in modes 1 and 2;
//  - ticking "叫醒时间" ticks "叫醒次数" and the other way round;
//  - "确认" hands the selection to ExtensionFamily::runBatch; a refused range puts the
//    focus on "到".
class TfrmUExtParaEditSetBatch : public BatchWindow
{
    Q_OBJECT
public:
    static constexpr int Height = 472;

    explicit TfrmUExtParaEditSetBatch(ExtensionFamily *family, QWidget *parent = nullptr);

    // The window's selection as the plan takes it.
    ExtBatch::Selection selection() const;

public Q_SLOTS:
    void Edit_BeginChange();
    void Edit_LastIDExit();

protected:
    void prepare() override;
    void modeChosen(int mode) override;
    void fieldToggled(int index, bool ticked) override;
    void confirm() override;

private:
    int extent() const;

    ExtensionFamily *m_family;
};
