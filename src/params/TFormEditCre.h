#pragma once

#include "params/DepositEntry.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

// The deposit dialog "押金设置": the label "请输入押金金额", the amount field EditCre (at most
// 12 characters: digits, a minus sign and a decimal point) and the buttons "设置押金 &S"
// (the amount becomes the balance), "增加押金 &A" (the amount is added) and "取消 ESC".
// It only returns what was typed and chosen; the family's rules check the amount.
// Used wherever a deposit is set by hand (accounts, extensions).
class TFormEditCre : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEditCre(QWidget *parent = nullptr);

    // The text the field starts with (the balance as "0.00"); selected, so typing replaces it.
    void setAmount(const QString &text);
    QLineEdit *editCre() const { return m_edit; }
    QPushButton *setButton() const { return m_set; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }

    // What the dialog was closed with; nullopt when cancelled (or not closed yet).
    std::optional<DepositEntry> entry() const { return m_entry; }

    // Shows the dialog modally and returns the entry.
    static std::optional<DepositEntry> ask(const QString &initial, QWidget *parent = nullptr);

private:
    void finish(DepositEntry::Action action);

    QLineEdit *m_edit;
    QPushButton *m_set;
    QPushButton *m_add;
    QPushButton *m_cancel;
    std::optional<DepositEntry> m_entry;
};
