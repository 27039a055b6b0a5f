/*
 * Builds the modal about dialog as one vertical column: the program title with a product suffix in
 * an enlarged bold font, a version line, a wrapped description, and one OK button that accepts the
 * dialog. Each part gets a fixed object name, so it can be found by name.
 */
#include "ui/TfrmUabout.h"

#include "core/AppInfo.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmUabout::TfrmUabout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmUabout"));
    setWindowTitle(QStringLiteral("关于系统..."));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(AppInfo::title() + QStringLiteral(" 程控交换机管理系统"), this);
    name->setObjectName(QStringLiteral("ProductName"));
    QFont big = name->font();
    // Scales the label's current point size instead of setting a fixed one, so the title stays in
    // step with the platform font: 9 pt becomes 13.5 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    name->setFont(big);
    layout->addWidget(name);
    auto *ver = new QLabel(QStringLiteral("版本 ") + version(), this);
    ver->setObjectName(QStringLiteral("Version"));
    layout->addWidget(ver);
    auto *about = new QLabel(QStringLiteral("Vesk-VivA 程控交换机的参数设置、话单采集、话费管理与话务监控。"), this);
    about->setObjectName(QStringLiteral("Comments"));
    about->setWordWrap(true);
    layout->addWidget(about);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    // Only accepted is wired; Escape and the window's close button still reject through QDialog's
    // own handling.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString TfrmUabout::version()
{
    return QStringLiteral("V") + AppInfo::version();
}
