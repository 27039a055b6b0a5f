#pragma once

#include <QDialog>

// "关于系统...": the program's name, version and what it is for; OK closes it. Opened
// modally by the main window's ToolButton2.
class TfrmUabout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUabout(QWidget *parent = nullptr);

    // The version shown here and in the status bar's Panel5.
    static QString version();
};
