#pragma once

#include "params/extensions/ExtEdit.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The forward dialog "选择模式" (busy, away, no answer): "内线分机" (an extension by its
// flexible number), "外线转移组（1~4）" (an outside transfer group), a disabled "其他备用",
// the label "[&S]请输入线路号" with a digit-only edit of at most 4 characters, "确定" and
// "取消".
class TfrmUSelectACaller : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUSelectACaller(QWidget *parent = nullptr);

    void setChoice(const ExtEdit::ForwardChoice &choice);
    ExtEdit::ForwardChoice choice() const;
    // What "确定" confirmed; nullopt for "取消".
    std::optional<ExtEdit::ForwardChoice> answer() const { return m_result; }

    QRadioButton *modeButton(int mode) const;
    QRadioButton *spareButton() const { return m_spare; }
    QLineEdit *numberEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QButtonGroup *m_modes;
    QRadioButton *m_spare;
    QLineEdit *m_edit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    std::optional<ExtEdit::ForwardChoice> m_result;
};
