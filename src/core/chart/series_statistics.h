#pragma once

#include "core/chart/chart_series.h"

#include <QString>

// The statistics rows as shown: Min, Max and Last as received, Mean and Std Dev rounded half to
// even at two more decimals than the most decimals among the readings, empty where undefined.
struct StatisticsTexts
{
    QString count;
    QString min;
    QString max;
    QString mean;
    QString std_dev; // sample (n - 1); empty below two readings
    QString last;
    QString rate; // readings per minute between the first and last reading of the range
};

StatisticsTexts compute_statistics(const ChartSeries &series, qsizetype begin, qsizetype end);

// numerator / denominator rounded half to even at `decimals` places, as text ("12.8750").
QString divide_rounded(const QString &numerator, const QString &denominator, int decimals);
