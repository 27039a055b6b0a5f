/*
 * Shows a splash screen whose picture is painted in code rather than loaded from a file. picture()
 * runs during the base-class construction and returns a fixed 767×510 pixmap. showStep() then
 * writes each loading message in white, centred along the bottom edge, over that picture.
 */
#include "ui/TfrmUflash.h"

#include <QLinearGradient>
#include <QPainter>

TfrmUflash::TfrmUflash()
    : QSplashScreen(picture())
{
    setObjectName(QStringLiteral("TfrmUflash"));
}

void TfrmUflash::showStep(const QString &text)
{
    showMessage(text, Qt::AlignBottom | Qt::AlignHCenter, Qt::white);
}

QPixmap TfrmUflash::picture()
{
    // The pixmap starts with undefined contents; the gradient fill below covers every pixel, so
    // none of it shows.
    QPixmap pm(767, 510);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x0b, 0x3d, 0x6b));
    g.setColorAt(1, QColor(0x04, 0x1a, 0x33));
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x9c, 0xd3, 0xff));
    // Six circles share one centre, and the radius grows by 28 from 40: 40, 68, 96, 124, 152, 180.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPoint(620, 140), 40 + i * 28, 40 + i * 28);
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Sans"), 54, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(60, 150, 600, 90), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvan"));
    QFont sub(QStringLiteral("WenQuanYi Micro Hei"), 22);
    p.setFont(sub);
    p.drawText(QRect(64, 250, 640, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("程控交换机管理系统"));
    QFont small(QStringLiteral("WenQuanYi Micro Hei"), 12);
    p.setFont(small);
    p.setPen(QColor(0xc8, 0xe0, 0xf4));
    p.drawText(QRect(64, 300, 640, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("参数设置 · 话单采集 · 话费管理 · 综合监控"));
    return pm;
}
