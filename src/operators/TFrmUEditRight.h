#pragma once

#include "operators/RightsEditor.h"

#include <QDialog>

class QLabel;
class QLineEdit;

// The operator dialog "操作者信息": work number (read-only), name, password twice.
// OK hands the input to RightsEditor::submitOperator; a refused input keeps the dialog
// open with the editor's message shown.
class TFrmUEditRight : public QDialog
{
    Q_OBJECT
public:
    TFrmUEditRight(RightsEditor &editor, const RightsEditor::OperatorForm &form, QWidget *parent = nullptr);

    // Shows the dialog modally; true when the operator was stored.
    static bool run(RightsEditor &editor, const RightsEditor::OperatorForm &form, QWidget *parent = nullptr);

private:
    void submit();

    RightsEditor &m_editor;
    RightsEditor::OperatorForm m_form;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_pass1 = nullptr;
    QLineEdit *m_pass2 = nullptr;
};
