#pragma once

#include <QMainWindow>

class AppCore;
class QLabel;
class QMenu;

// The outer window. It holds the display area in which the main window's pages appear,
// the menu bar, and the status bar with the operator (Panel1) and the link status (Panel4).
// Closing it asks for confirmation and then runs the exit sequence.
class TfrmUmain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmUmain(AppCore &core, QWidget *parent = nullptr);

    // The menu of that title, created on first use (menus appear in the order of first use).
    QMenu *menu(const QString &title);
    // Puts the widget into the display area (the previous one is hidden).
    void setDisplayWidget(QWidget *widget);

    QLabel *operatorPanel() const { return m_panel1; }
    QLabel *linkPanel() const { return m_panel4; }

    // Brings the window to the front (a second copy of the program asks for this).
    void bringToFront();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AppCore &m_core;
    QWidget *m_displayArea = nullptr;
    QLabel *m_panel1 = nullptr;
    QLabel *m_panel4 = nullptr;
    bool m_closing = false;
};
