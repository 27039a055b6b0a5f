#pragma once

#include "operators/LoginAsker.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The login dialog "密码验证": operator name and work number (two lists kept on the same
// entry), the password (at most 10 characters, shown as "*"), and "密码修改", which
// changes the logged-in operator's password.
class TFormEditReg : public QDialog
{
    Q_OBJECT
public:
    TFormEditReg(const QList<LoginChoice> &choices, int preselected, bool canChangePassword,
                 QWidget *parent = nullptr);

    // The chosen entry, -1 when none.
    int chosenIndex() const;
    // The password as typed.
    QString password() const;

    // Makes AskLogin show this dialog (called once by the windowed program at start).
    static void installAsLoginAsker();

private:
    void choose(int index);

    QComboBox *m_name = nullptr;
    QComboBox *m_id = nullptr;
    QLineEdit *m_pass = nullptr;
    QPushButton *m_change = nullptr;
};
