#pragma once

#include <QDialog>

#include <optional>

class QPushButton;

// The attribute dialog "分机属性": a column of buttons "特权分机" (0), "普通分机" (1),
// "跨组禁止" (2), "本组禁止" (3), "关闭" (4), a hidden "调度分机" (5), and "取消操作".
// A value button closes the dialog with its value.
class TFormEditAttr : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEditAttr(QWidget *parent = nullptr);

    // The value of the button pressed; nullopt when cancelled or not closed yet.
    std::optional<int> value() const { return m_value; }
    // The button of a value 0-5; nullptr outside.
    QPushButton *valueButton(int value) const;
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QPushButton *m_buttons[6] = {};
    QPushButton *m_cancel;
    std::optional<int> m_value;
};
