/*
 * Edits the saved number lists of a ChargePresets: the list holds the preset names, and the text
 * field holds the lines of the single selected preset. The save button doubles as the dirty mark.
 * textChanged enables it unless a preset is being loaded (m_loading) or none is shown. maybeSave
 * runs before every reload, change of selection, choice and close: it offers to save while the
 * button is enabled, then disables it.
 */
#include "billing/charges/TFormCallEdit.h"

#include "core/Dialogs.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormCallEdit::TFormCallEdit(const ChargePresets &presets, QWidget *parent)
    : QDialog(parent), m_presets(presets)
{
    setObjectName(QStringLiteral("TFormCallEdit"));
    setWindowTitle(QStringLiteral("预存管理"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListPresets"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("MemoPreset"));
    m_delete = new QPushButton(QStringLiteral("删除当前"), this);
    m_delete->setObjectName(QStringLiteral("ButtonDelete"));
    m_save = new QPushButton(QStringLiteral("保存当前"), this);
    m_save->setObjectName(QStringLiteral("ButtonSave"));
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("ButtonClose"));

    auto *top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addWidget(m_text, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(520, 360);

    connect(m_list, &QListWidget::itemSelectionChanged, this, &TFormCallEdit::showSelection);
    // A double click hands the preset to the caller and closes the dialog through choose.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        // m_loading keeps the setPlainText call in showSelection from marking the text as edited.
        if (!m_loading && !m_shown.isEmpty())
            m_save->setEnabled(true);
    });
    connect(m_save, &QPushButton::clicked, this, &TFormCallEdit::saveCurrent);
    connect(m_delete, &QPushButton::clicked, this, &TFormCallEdit::deleteSelected);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    reload();
}

void TFormCallEdit::reload()
{
    maybeSave();
    m_list->clear();
    m_list->addItems(m_presets.names());
    // Selecting the first row keeps one preset shown whenever the list has any.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    showSelection();
}

void TFormCallEdit::maybeSave()
{
    // The question is asked only when there are edits and a preset to write them to. The button is
    // disabled after either answer, so answering Cancel drops the edits.
    if (m_save->isEnabled() && !m_shown.isEmpty() && AskOkCancel(PresetTexts::askSave()))
        saveCurrent();
    m_save->setEnabled(false);
}

void TFormCallEdit::showSelection()
{
    // Edits of the preset shown so far are not dropped unasked.
    maybeSave();
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    m_loading = true;
    // With no selection or several, nothing is shown and the text is read-only, so there is
    // nowhere to type edits that have no preset to go to.
    if (selected.size() == 1) {
        m_shown = selected.first()->text();
        QString error;
        const QStringList lines = m_presets.load(m_shown, &error);
        m_text->setPlainText(lines.join(QLatin1Char('\n')));
        m_text->setReadOnly(false);
    } else {
        m_shown.clear();
        m_text->clear();
        m_text->setReadOnly(true);
    }
    m_loading = false;
    m_save->setEnabled(false);
}

bool TFormCallEdit::saveCurrent()
{
    if (m_shown.isEmpty())
        return false;
    QString error;
    // The text is split at newlines, the reverse of the join in showSelection, so unchanged text
    // saves the same lines.
    if (!m_presets.save(m_shown, m_text->toPlainText().split(QLatin1Char('\n')), &error)) {
        ShowText(PresetTexts::saveFailed() + error);
        return false;
    }
    // Only a successful save clears the dirty mark; after a failure the button stays enabled, so
    // maybeSave asks again.
    m_save->setEnabled(false);
    return true;
}

void TFormCallEdit::deleteSelected()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty() || !AskOkCancel(PresetTexts::askDelete()))
        return;
    m_save->setEnabled(false); // edits of a preset being deleted go with it
    for (QListWidgetItem *item : selected) {
        // Only items whose preset was removed leave the list; one whose removal failed stays
        // listed.
        if (m_presets.remove(item->text()))
            delete item;
    }
    m_list->clearSelection();
    if (m_list->count() > 0)
        m_list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    showSelection();
}

void TFormCallEdit::choose(int row)
{
    QListWidgetItem *item = m_list->item(row);
    if (!item)
        return;
    const QString name = item->text();
    // The name is read before maybeSave, which may open a question box. The preset is loaded after
    // it, so it carries any edits just saved.
    maybeSave();
    Q_EMIT presetChosen(name, m_presets.load(name));
    accept();
}

void TFormCallEdit::done(int result)
{
    // Every way of closing passes here, including Escape and the accept in choose, so pending
    // edits are offered once more; after choose the button is already disabled, so nothing is
    // asked twice.
    maybeSave();
    QDialog::done(result);
}
