#pragma once

#include "params/accounts/AccEdit.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The roaming dialog "漫游范围": the choices "全局漫游[&G]", "组内漫游[&D]" and "固定分机[&F]",
// the number field EditFix (digits only, as many as a flexible number has) labelled
// "[&S]请输入中继组" for a group and "[&S]请输入分机弹编" for a fixed extension (disabled for
// everywhere), and the buttons "确定" and "取消". It opens on the account's current range.
// "确定" with a group outside 0-15 shows "组号只能是0到15的数字！" and leaves the dialog open.
class TFormRoam : public QDialog
{
    Q_OBJECT
public:
    explicit TFormRoam(QWidget *parent = nullptr);

    // The choice it opens on and the most digits the field takes.
    void setChoice(const AccEdit::RoamChoice &current, int digits);
    // The choice the dialog was confirmed with; nullopt when cancelled (or not closed yet).
    std::optional<AccEdit::RoamChoice> choice() const { return m_result; }

    QRadioButton *everywhereButton() const { return m_everywhere; }
    QRadioButton *groupButton() const { return m_group; }
    QRadioButton *fixedButton() const { return m_fixed; }
    QLineEdit *editFix() const { return m_edit; }
    QLabel *fixLabel() const { return m_label; }
    QPushButton *okButton() const { return m_ok; }

    static std::optional<AccEdit::RoamChoice> ask(const AccEdit::RoamChoice &current, int digits,
                                                  QWidget *parent = nullptr);

private:
    void kindChosen();
    void confirm();
    AccEdit::RoamChoice::Kind kind() const;

    QRadioButton *m_everywhere;
    QRadioButton *m_group;
    QRadioButton *m_fixed;
    QLabel *m_label;
    QLineEdit *m_edit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    AccEdit::RoamChoice m_opened;
    std::optional<AccEdit::RoamChoice> m_result;
};
