/*
 * Builds the system-parameter page: a read-only grid on the family's model, and beside it a panel
 * with the exchange clock display, date and time pickers and the maintenance buttons. Each button,
 * and the grid's double-click or Enter key, calls one SystemFamily method and does nothing more,
 * so the page keeps no parameter state of its own. The clock's changed signal refreshes the clock
 * text and the weekday label. The pickers are reset to the PC's current date and time at
 * construction and on every show.
 */
#include "params/system/SystemParamsPage.h"

#include "params/ParamGridPage.h"

#include "core/GridSetup.h"
#include "core/GridView.h"
#include "params/system/SystemFamily.h"

#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

SystemParamsPage::SystemParamsPage(SystemFamily *family, QWidget *parent)
    : QWidget(parent), m_family(family)
{
    setObjectName(QStringLiteral("TabSys"));

    // The local keeps the GridView type because setUp is called on it, while m_grid is only a
    // QTableView pointer.
    auto *grid = new GridView(this);
    m_grid = grid;
    m_grid->setObjectName(QStringLiteral("GridSys"));
    m_grid->setModel(family->model());
    m_grid->setItemDelegate(new ParamCellDelegate(-1, -1, m_grid));
    // With no edit triggers the delegate never opens an editor by itself; rows are edited only
    // through GridSysDblClick and SystemFamily::editGridRow.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // Rows are 20 pixels high, and the last column stretches to fill whatever width the three
    // fixed columns leave.
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->setColumnWidth(SysParaModel::NumberColumn, 36);
    m_grid->setColumnWidth(SysParaModel::NameColumn, 150);
    m_grid->setColumnWidth(SysParaModel::ValueColumn, 100);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    grid->setUp(GridSetup::Sys);
    // The page filters the grid's own events so that eventFilter sees Enter and Return before the
    // table handles them.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, &SystemParamsPage::GridSysDblClick);

    m_macDateTime = new QLineEdit(this);
    m_macDateTime->setObjectName(QStringLiteral("MacDateTime"));
    // The field only mirrors the exchange clock through MacDateTimeChange and is never typed into.
    m_macDateTime->setReadOnly(true);
    m_weekday = new QLabel(this);
    m_weekday->setObjectName(QStringLiteral("Pweek"));
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("dtpDate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    m_date->setCalendarPopup(true);
    m_time = new QTimeEdit(this);
    m_time->setObjectName(QStringLiteral("dtpTime"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    // The panel stacks the clock controls, then the initialisation and reset buttons, then the
    // parameter read; the final stretch keeps them packed at the top.
    auto *panel = new QVBoxLayout;
    panel->addWidget(button("ButtonReadDT", QStringLiteral("主机日期时间读取"), &SystemParamsPage::ButtonReadDTClick));
    panel->addWidget(m_macDateTime);
    panel->addWidget(m_weekday);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_date);
    dateRow->addWidget(button("ButtonDate", QStringLiteral("日期校准"), &SystemParamsPage::ButtonDateClick));
    panel->addLayout(dateRow);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(m_time);
    timeRow->addWidget(button("ButtonTime", QStringLiteral("时间校准"), &SystemParamsPage::ButtonTimeClick));
    panel->addLayout(timeRow);
    panel->addWidget(button("ButtonCpuDateTime", QStringLiteral("用计算机的时间日期校准"),
                            &SystemParamsPage::ButtonCpuDateTimeClick));
    panel->addSpacing(12);
    auto *initRow = new QHBoxLayout;
    initRow->addWidget(button("ButtonIni", QStringLiteral("出厂初始化"), &SystemParamsPage::ButtonIniClick));
    initRow->addWidget(button("Button5", QStringLiteral("一般初始化"), &SystemParamsPage::Button5Click));
    panel->addLayout(initRow);
    auto *resetRow = new QHBoxLayout;
    resetRow->addWidget(button("ButtonReset", QStringLiteral("主机复位"), &SystemParamsPage::ButtonResetClick));
    resetRow->addWidget(button("ButtonClearPBXBill", QStringLiteral("主机话单清空"),
                               &SystemParamsPage::ButtonClearPBXBillClick));
    panel->addLayout(resetRow);
    panel->addWidget(button("ButtonFCInit", QStringLiteral("主机弹编初始化"), &SystemParamsPage::ButtonFCInitClick));
    panel->addSpacing(12);
    panel->addWidget(button("Button1", QStringLiteral("参数提取"), &SystemParamsPage::Button1Click));
    panel->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    // The grid takes all spare width with stretch 1, while the panel keeps its natural width.
    layout->addWidget(m_grid, 1);
    layout->addLayout(panel);

    // The signal is connected before the first call, so the clock display is filled at once and
    // then follows every change.
    connect(family->clock(), &ExchangeClock::changed, this, &SystemParamsPage::MacDateTimeChange);
    MacDateTimeChange();
    TabSysShow();
}

// Creates a button owned by the page and connects clicked to a slot that takes no argument, so the
// checked flag of clicked is dropped.
QPushButton *SystemParamsPage::button(const char *name, const QString &text, void (SystemParamsPage::*slot)())
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    connect(b, &QPushButton::clicked, this, slot);
    return b;
}

bool SystemParamsPage::eventFilter(QObject *watched, QEvent *event)
{
    // GridSysKeyDown: Enter edits the current row as a double-click does.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            GridSysDblClick();
            // Returning true consumes the key, so the table never gets it and its own handling of
            // Enter does not run.
            return true;
        }
    }
    // Every other event, and every object other than the grid, goes to the base filter.
    return QWidget::eventFilter(watched, event);
}

void SystemParamsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The base handler runs first; the pickers are then reset on every show, so values left in
    // them on an earlier visit are discarded.
    TabSysShow();
}

void SystemParamsPage::GridSysDblClick()
{
    // Only grid rows above 0 are edited; a result of 0 or below does nothing.
    const int gridRow = SysParaModel::gridRowOf(m_grid->currentIndex());
    if (gridRow > 0)
        m_family->editGridRow(gridRow);
}

void SystemParamsPage::ButtonReadDTClick()
{
    m_family->readExchangeClock();
}

void SystemParamsPage::ButtonDateClick()
{
    m_family->setExchangeDate(m_date->date());
}

void SystemParamsPage::ButtonTimeClick()
{
    m_family->setExchangeTime(m_time->time());
}

void SystemParamsPage::ButtonCpuDateTimeClick()
{
    // The PC's local date and time are taken at the moment of the click.
    m_family->setExchangeClockFromPc(QDateTime::currentDateTime());
}

void SystemParamsPage::ButtonResetClick()
{
    m_family->runMaintenance(SysParaCodec::Maintenance::Reset);
}

void SystemParamsPage::ButtonClearPBXBillClick()
{
    m_family->runMaintenance(SysParaCodec::Maintenance::ClearStoredRecords);
}

void SystemParamsPage::ButtonFCInitClick()
{
    m_family->runMaintenance(SysParaCodec::Maintenance::FlexibleInit);
}

void SystemParamsPage::Button5Click()
{
    m_family->runMaintenance(SysParaCodec::Maintenance::GeneralInit);
}

void SystemParamsPage::ButtonIniClick()
{
    m_family->runMaintenance(SysParaCodec::Maintenance::FactoryInit);
}

void SystemParamsPage::Button1Click()
{
    m_family->readAllParameters();
}

void SystemParamsPage::MacDateTimeChange()
{
    // Text and weekday both come from the same clock object, so the two widgets always show the
    // same reading.
    m_macDateTime->setText(m_family->clock()->text());
    m_weekday->setText(m_family->clock()->weekdayName());
}

void SystemParamsPage::TabSysShow()
{
    // A single reading supplies both date and time; two separate readings could straddle midnight
    // and set a date that does not match the time.
    const QDateTime now = QDateTime::currentDateTime();
    m_date->setDate(now.date());
    m_time->setTime(now.time());
}
