/*
 * Draws a horizontal bar chart of the charges per class into area. A first pass over the rows
 * finds the widest class label, the widest amount text and the largest charge. A second pass lays
 * out one row per StatRow: the right-aligned label, a bar scaled to the largest charge and the
 * amount after the bar.
 */
#include "billing/charges/ClassChart.h"

#include "billing/charges/ChargeDisplay.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

void drawClassChart(QPainter &painter, const QRect &area, const QList<ChargeJobs::StatRow> &perClass)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics fm = painter.fontMetrics();
    if (perClass.isEmpty()) {
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("无话单"));
        painter.restore();
        return;
    }

    // Starts at 1, so the divisions below never divide by zero when every class has a zero or
    // negative charge.
    qint64 largest = 1;
    int labelWidth = 0;
    int amountWidth = 0;
    for (const ChargeJobs::StatRow &r : perClass) {
        largest = std::max(largest, r.cents);
        const QString name = ChargeDisplay::className(r.cls).isEmpty() ? QString::number(r.cls) : ChargeDisplay::className(r.cls);
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(name));
        amountWidth = std::max(amountWidth, fm.horizontalAdvance(ChargeDisplay::moneyText(double(r.cents) / 100.0)));
    }
    const int gap = fm.height() / 2;
    // Rows share the area's height but are never lower than one text line plus 4 pixels. For
    // example, an area 300 high with 10 classes and a font 16 high gives max(20, 30) = 30.
    const int rowHeight = std::max(fm.height() + 4, area.height() / int(perClass.size()));
    const int barHeight = std::min(rowHeight - 4, fm.height() * 2);
    const int barLeft = area.left() + labelWidth + gap;
    const int barSpace = std::max(10, area.right() - barLeft - amountWidth - 2 * gap);

    // Blue to red by share, so that the dearest classes stand out.
    int y = area.top();
    for (const ChargeJobs::StatRow &r : perClass) {
        const QString name = ChargeDisplay::className(r.cls).isEmpty() ? QString::number(r.cls) : ChargeDisplay::className(r.cls);
        const QRect label(area.left(), y, labelWidth, rowHeight);
        painter.setPen(Qt::black);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, name);
        // A zero or negative charge gets no bar, and any positive charge gets at least 1 pixel.
        // For example, 50 cents against a largest of 100000 on 400 pixels computes 0.2, which is
        // raised to 1.
        const int width = r.cents <= 0 ? 0 : std::max(1, int(double(r.cents) / double(largest) * barSpace));
        const QRect bar(barLeft, y + (rowHeight - barHeight) / 2, width, barHeight);
        // Red grows and blue shrinks with the share of the largest: the largest class is (255, 80,
        // 0) and one at half is (127, 80, 128).
        const int share = int(255.0 * double(std::max<qint64>(0, r.cents)) / double(largest));
        painter.fillRect(bar, QColor(share, 80, 255 - share));
        painter.drawText(QRect(bar.right() + gap, y, amountWidth + gap, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         ChargeDisplay::moneyText(double(r.cents) / 100.0));
        y += rowHeight;
    }
    painter.restore();
}
