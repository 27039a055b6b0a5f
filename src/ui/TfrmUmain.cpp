#include "ui/TfrmUmain.h"

#include "app/AppCore.h"
#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "core/Operators.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmUmain::TfrmUmain(AppCore &core, QWidget *parent)
    : QMainWindow(parent), m_core(core)
{
    setObjectName(QStringLiteral("TfrmUmain"));
    setWindowTitle(AppInfo::title() + QStringLiteral(" — 程控交换机管理系统"));
    resize(1024, 700);

    m_displayArea = new QWidget(this);
    m_displayArea->setObjectName(QStringLiteral("displayArea"));
    auto *layout = new QVBoxLayout(m_displayArea);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(m_displayArea);

    m_panel1 = new QLabel(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setMinimumWidth(120);
    m_panel4 = new QLabel(QStringLiteral("未连接交换机"), this);
    m_panel4->setObjectName(QStringLiteral("Panel4"));
    m_panel4->setMinimumWidth(260);
    statusBar()->addWidget(m_panel1);
    statusBar()->addWidget(m_panel4, 1);

    auto &session = OperatorSession::instance();
    m_panel1->setText(session.current() < 0 ? OperatorTexts::notLoggedIn() : session.currentName());
    connect(&session, &OperatorSession::currentChanged, m_panel1,
            [this](int, const QString &text) { m_panel1->setText(text); });

    QMenu *system = menu(QStringLiteral("系统(&S)"));
    QAction *quit = system->addAction(QStringLiteral("退出(&X)"));
    quit->setObjectName(QStringLiteral("actionExit"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

QMenu *TfrmUmain::menu(const QString &title)
{
    for (QAction *a : menuBar()->actions()) {
        if (a->menu() && a->text() == title)
            return a->menu();
    }
    return menuBar()->addMenu(title);
}

void TfrmUmain::setDisplayWidget(QWidget *widget)
{
    auto *layout = m_displayArea->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *w = layout->itemAt(i)->widget(); w && w != widget)
            w->hide();
    }
    if (layout->indexOf(widget) < 0)
        layout->addWidget(widget);
    widget->show();
}

void TfrmUmain::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfrmUmain::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        if (!AskYesNo(QStringLiteral("确认要中止当前操作，退出系统？"), AppInfo::title(),
                      Prompter::Icon::Information)) {
            event->ignore();
            return;
        }
        m_closing = true;
        m_core.shutdown();
    }
    event->accept();
}
