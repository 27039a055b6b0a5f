#pragma once

#include "billing/charges/ChargeJobs.h"

#include <QList>
#include <QRect>

class QPainter;

// The bar chart of "话单统计": the charges of each call class, one bar per class in the
// order of the rows, scaled to the largest, with the class name and the amount.
void drawClassChart(QPainter &painter, const QRect &area, const QList<ChargeJobs::StatRow> &perClass);
