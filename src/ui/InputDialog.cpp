/*
 * Builds the program's modal input dialog: a prompt, a line edit holding the starting value, an
 * optional wrapped note and two buttons, with a fixed width taken from the font. The constructor
 * does all of the layout. value() reads the edit back after exec() returns. The static wrapNote()
 * also works on its own to cut a note into display lines.
 */
#include "ui/InputDialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

InputDialog::InputDialog(const QString &caption, const QString &prompt, const QString &note, const QString &value,
                         bool password, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("InputDialog"));
    setWindowTitle(caption);
    // Kept above other windows and modal, so exec() blocks other input until one of the two
    // buttons is pressed.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    auto *promptLabel = new QLabel(prompt, this);
    promptLabel->setObjectName(QStringLiteral("prompt"));
    layout->addWidget(promptLabel);

    m_edit = new QLineEdit(value, this);
    m_edit->setObjectName(QStringLiteral("edit"));
    // Input is capped at 255 characters, and QLineEdit cuts a longer starting value to that
    // length.
    m_edit->setMaxLength(255);
    if (password)
        m_edit->setEchoMode(QLineEdit::Password);
    // With everything selected, the first keystroke replaces the given value instead of appending
    // to it.
    m_edit->selectAll();
    layout->addWidget(m_edit);

    const QStringList lines = wrapNote(note);
    if (!lines.isEmpty()) {
        auto *noteLabel = new QLabel(lines.join(QLatin1Char('\n')), this);
        noteLabel->setObjectName(QStringLiteral("note"));
        layout->addWidget(noteLabel);
    }

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // 45 average character widths (the average of A-Z and a-z).
    const QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Example: if the 52 letters advance 364 pixels, the average is 7 and the dialog is fixed at
    // 315 pixels. qMax keeps the width at 45 pixels or more when the integer division yields 0.
    const int average = fm.horizontalAdvance(letters) / int(letters.size());
    setFixedWidth(45 * qMax(1, average));
    m_edit->setFocus();
}

QString InputDialog::value() const
{
    return m_edit->text();
}

QStringList InputDialog::wrapNote(const QString &note)
{
    QStringList lines;
    if (note.isEmpty())
        return lines;
    // All three line-ending conventions end a paragraph, so a note wraps the same way whatever its
    // line endings.
    const QStringList paragraphs = note.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &p : paragraphs) {
        // An empty paragraph still yields one blank line, so a blank line between paragraphs
        // survives.
        if (p.isEmpty())
            lines.append(QString());
        // Cuts every 42 characters: a 90-character paragraph gives lines of 42, 42 and 6.
        for (qsizetype i = 0; i < p.size(); i += 42)
            lines.append(p.mid(i, 42));
        if (lines.size() >= 20)
            break;
    }
    // The loop only stops after a whole paragraph, so one long paragraph can overshoot 20 lines;
    // mid(0, 20) trims the result to 20 at most.
    return lines.mid(0, 20);
}
