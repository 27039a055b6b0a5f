#pragma once

#include "billing/charges/ChargeReports.h"

#include <QDialog>
#include <QString>

class QButtonGroup;
class QLineEdit;
class QRadioButton;

// "打印": what to print or export and where to. The window keeps the choices between runs
// (PrintChoices) and opens the dialog on "话单统计" when its statistics tab is shown.
class TFormEditPrint : public QDialog
{
    Q_OBJECT
public:
    enum class Output { Preview, Pdf, Text, Csv };

    struct PrintChoices
    {
        bool statistics = false;  // "话单统计", else "详细话单"
        bool full = false;        // "详尽方式", else "简洁方式"
        bool byClass = false;     // "分类统计", else "主叫统计"
        Output output = Output::Preview;
        QString department;       // "部门名"
    };

    TFormEditPrint(const PrintChoices &choices, QWidget *parent = nullptr);

    PrintChoices choices() const;
    // The report the choices name.
    static ReportKind reportKind(const PrintChoices &c);

    QRadioButton *detailRadio() const { return m_detail; }
    QRadioButton *statisticsRadio() const { return m_statistics; }
    QLineEdit *departmentEdit() const { return m_department; }

private:
    QRadioButton *m_detail = nullptr;
    QRadioButton *m_simple = nullptr;
    QRadioButton *m_full = nullptr;
    QRadioButton *m_statistics = nullptr;
    QRadioButton *m_callers = nullptr;
    QRadioButton *m_classes = nullptr;
    QButtonGroup *m_outputs = nullptr;
    QLineEdit *m_department = nullptr;
};
