#pragma once

#include "params/batch/BatchSession.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

// One field of a batch window: its check box and the selector beside it.
struct BatchField
{
    QString caption;
    QStringList choices;  // the selector's list (an entry when editable)
    bool editable = false;
    QString offered;      // an entry's text when the window is shown
    int maxLength = 0;    // an entry's length; 0: no limit
    bool selectable = true; // a field that is not has its check box disabled
    bool shown = true;
};

// The frame the four batch windows share (extensions, accounts, trunks, trunk groups): a
// dialog that stays on top and is not modal, with the parts every one of them has, made
// here with their given names:
//  - the mode group "批处理方式" (RadioGroup_Check): "读取交换机数据" (0), "用电脑数据替换交换机
//    参数" (1), "用设置的数据替换交换机参数" (2). Choosing a mode enables the range group and
//    unticks every field; modes 0 and 1 hide the selectors, mode 2 shows them, each
//    disabled until its field is ticked;
//  - the range group with "从" (Edit_Begin) and "到" (Edit_LastID), digits only;
//  - the field group "参数选择": CheckBox1 ... and ComboBox1 ... (selector entries take
//    digits, "-" and "." only);
//  - "确认" (BitBtn_ok) and "退出" (BitBtn_exit);
//  - at the foot the activity bar ProgressBar1 (0-1000) with the label LabelProgress
//    ("已完成 n/m" and the time left, or "交换机无应答，可关闭窗口停止"), hidden until a run.
// It follows the session: a run of its family collapses it (caption "正在处理批参数，请稍侯...",
// height 42, groups and buttons hidden, bar shown, top 66); a run that finished or was
// stopped closes it; a run the link ended leaves it collapsed with the caption
// "与交换机的连接已断开，批处理已停止". Closing it while its family's run goes asks the
// session's stop question; No keeps the window and the run.
//
// A family's window derives from it: it gives its caption, height and fields, fills the
// range in prepare(), adds its own rules in modeChosen()/fieldToggled(), and hands its
// selection to the family in confirm(), which composes the plan and runs it through
// BatchSession::runPlan. Its button calls showForStart(), or bringToFront() while the run
// goes.
class BatchWindow : public QDialog
{
    Q_OBJECT
public:
    static constexpr int Left = 82;
    static constexpr int Top = 66;
    static constexpr int CollapsedHeight = 42;

    BatchWindow(BatchSession *session, BatchFamily family, const QString &caption, int height,
                QWidget *parent = nullptr);

    // The family's button: caption, height, left 82, top 66, groups and buttons shown, bar
    // hidden, mode 0 (every field unticked), prepare(); then shown and brought to the front.
    void showForStart();
    // Only to the front (the run and its window stay as they are).
    void bringToFront();
    bool isCollapsed() const { return m_collapsed; }

    int mode() const;
    void setMode(int mode); // as if the operator chose it
    int fieldCount() const { return int(m_boxes.size()); }
    QCheckBox *fieldBox(int index) const;
    QComboBox *selector(int index) const;
    bool isTicked(int index) const;
    QLineEdit *beginEdit() const { return m_begin; }
    QLineEdit *lastEdit() const { return m_last; }

protected:
    // The fields in check-box order, laid out in the given number of columns.
    void setFields(const QList<BatchField> &fields, int columns);
    void setRangeCaption(const QString &caption);
    // The range rule the windows share: an empty edit becomes `reset`; a number outside
    // min-max shows "物理地址超出范围！" (caption "No") and becomes `reset`.
    static void keepInRange(QLineEdit *edit, qint64 min, qint64 max, const QString &reset);
    // The same rule for ranges 0 .. extent - 1: when "从" changes, empty becomes "0" and a
    // value above extent becomes "0"; when "到" is left, empty or a value above extent - 1
    // becomes extent - 1. The confirmation checks again.
    void beginChanged(int extent);
    void lastLeft(int extent);
    // A number typed into a range edit, bounded to -1 … 1000000; -1 when there is none.
    static int typedNumber(const QString &text);
    virtual void prepare() {}
    virtual void modeChosen(int mode) { Q_UNUSED(mode); }
    virtual void fieldToggled(int index, bool ticked) { Q_UNUSED(index); Q_UNUSED(ticked); }
    virtual void confirm() = 0;

    void reject() override;

    BatchSession *session() const { return m_session; }

private:
    void applyMode(int mode);
    void collapse();
    void expand();
    void makeRoom();
    void showStatus();

    BatchSession *m_session;
    BatchFamily m_family;
    QString m_caption;
    int m_height;
    bool m_collapsed = false;

    QWidget *m_content;
    QGroupBox *m_modeGroup;
    QList<QRadioButton *> m_modes;
    QGroupBox *m_rangeGroup;
    QLineEdit *m_begin;
    QLineEdit *m_last;
    QGroupBox *m_fieldGroup;
    QGridLayout *m_fieldGrid;
    QList<QCheckBox *> m_boxes;
    QList<QComboBox *> m_selectors;
    QList<BatchField> m_fields;
    QPushButton *m_ok;
    QPushButton *m_exit;
    QWidget *m_foot;
    QProgressBar *m_bar;
    QLabel *m_label;
};
