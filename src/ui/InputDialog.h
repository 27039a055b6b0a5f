#pragma once

#include <QDialog>

class QLineEdit;

// The program's input dialog: a prompt, an edit field filled with the given value (all of
// it selected), a note wrapped into lines of 42 characters, and the buttons 确定 / 取消.
class InputDialog : public QDialog
{
    Q_OBJECT
public:
    InputDialog(const QString &caption, const QString &prompt, const QString &note, const QString &value,
                bool password, QWidget *parent = nullptr);

    QString value() const;

    // The note cut into lines of at most 42 characters (line breaks also end a line),
    // at most 20 lines.
    static QStringList wrapNote(const QString &note);

private:
    QLineEdit *m_edit = nullptr;
};
