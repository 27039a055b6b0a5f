#pragma once

#include "billing/charges/ChargePresets.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

// "预存管理": the saved number lists. Selecting exactly one shows it for editing; "保存当前"
// writes the edited text back, "删除当前" deletes every selected preset after asking, a
// double click hands the preset to the query window (presetChosen) and closes. Leaving
// unsaved changes (closing, another selection) asks whether to save them.
class TFormCallEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TFormCallEdit(const ChargePresets &presets, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    QPlainTextEdit *text() const { return m_text; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *closeButton() const { return m_close; }

    // The list of presets again from group/, the first selected.
    void reload();
    // "保存当前": the text into the selected preset.
    bool saveCurrent();
    // "删除当前".
    void deleteSelected();
    // A double click on the preset of that row.
    void choose(int row);

Q_SIGNALS:
    void presetChosen(const QString &name, const QStringList &lines);

protected:
    void done(int result) override;

private:
    void showSelection();
    // Unsaved edits of the preset shown: "数据已经改变，是否保存？", saved on OK.
    void maybeSave();

    ChargePresets m_presets;
    QListWidget *m_list = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
    QString m_shown;      // the preset in the text field, empty for none
    bool m_loading = false;
};
