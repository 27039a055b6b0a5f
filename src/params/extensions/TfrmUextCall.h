#pragma once

#include "params/extensions/ExtEdit.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The hot-line dialog "请输入设置方式": the choice "处理方式" with "内部分机" (0), "自动出局"
// (1), "虚拟号码" (2) and "清除设置" (3), an edit of at most 8 characters for the flexible
// number (enabled only for "内部分机", where Enter confirms) and the button "确认".
class TfrmUextCall : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUextCall(QWidget *parent = nullptr);

    void setChoice(const ExtEdit::HotLineChoice &choice);
    // What the dialog shows now.
    ExtEdit::HotLineChoice choice() const;
    // What "确认" confirmed; nullopt when closed otherwise.
    std::optional<ExtEdit::HotLineChoice> answer() const { return m_result; }

    QRadioButton *modeButton(int mode) const;
    QLineEdit *numberEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }

private:
    void confirm();
    void modeChosen();

    QButtonGroup *m_modes;
    QLineEdit *m_edit;
    QPushButton *m_ok;
    std::optional<ExtEdit::HotLineChoice> m_result;
};
