/*
 * Checks the statistics texts of a chart series against two kinds of expectation: hand-written
 * rows of readings with the texts they must give, and an independent calculation in GMP rationals.
 * Readings travel as text from the tables or the random generator through series_of() into a
 * ChartSeries, and compute_statistics() turns a half-open index range of it into texts. For the
 * random runs, two_pass() derives the expected mean and deviation from the same texts without
 * using the series. Qt Test runs the private slots as tests and takes their rows from the slot of
 * the same name with _data appended.
 */
#include "core/chart/chart_series.h"
#include "core/chart/series_statistics.h"

#include <QRandomGenerator>
#include <QTest>

#include <gmpxx.h>

namespace {

// Readings lie step_ms apart from a fixed start time, so rates are the same on every run. The
// parse result is dereferenced unchecked: pass only texts that parse_reading_value() accepts.
ChartSeries series_of(const QStringList &values, qint64 step_ms = 1000)
{
    ChartSeries s(QStringLiteral("g"));
    qint64 t = 1'700'000'000'000;
    for (const QString &v : values) {
        // The text goes in beside the parsed value, because the tests expect min, max and last
        // exactly as written, such as "05.0".
        s.append(t, *parse_reading_value(v), v);
        t += step_ms;
    }
    return s;
}

// Reads the text as an integer over a power of ten, so no binary rounding enters: "012.50" becomes
// 01250 over 100, reduced to 25/2. Expects ASCII digits with an optional minus sign and point.
mpq_class exact(const QString &text)
{
    QString digits = text;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(digits.size() - point - 1);
    digits.remove(QLatin1Char('.'));
    mpz_class den;
    mpz_ui_pow_ui(den.get_mpz_t(), 10, unsigned(decimals));
    // Base 10 is spelled out because GMP's default base detection would take a leading zero for
    // octal.
    mpq_class q(mpz_class(digits.toStdString(), 10), den);
    // GMP's rational arithmetic and comparisons rely on lowest terms.
    q.canonicalize();
    return q;
}

int decimals_of(const QString &text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// Writes q / 10^decimals. The sign is added last and zero gets none. The callers here pass at
// least two decimals, so digits follow the point.
QString fixed(const mpz_class &q, int decimals)
{
    QString digits = QString::fromStdString(mpz_class(abs(q)).get_str());
    // Pads until a digit is left before the point: 5 with two decimals grows to 005 and becomes
    // 0.05.
    while (digits.size() <= decimals)
        digits.prepend(QLatin1Char('0'));
    digits.insert(digits.size() - decimals, QLatin1Char('.'));
    return (sgn(q) < 0 ? QStringLiteral("-") : QString()) + digits;
}

// Mean and sample standard deviation the textbook way: the mean first, then the squared
// deviations from it, in exact rationals; the root in 1024-bit floating point.
std::pair<QString, QString> two_pass(const QStringList &values)
{
    int d = 0;
    mpq_class sum = 0;
    for (const QString &v : values) {
        d = std::max(d, decimals_of(v));
        sum += exact(v);
    }
    const int p = d + 2;
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, unsigned(p));
    const mpq_class mean = sum / mpq_class(long(values.size()));
    const mpq_class scaled_mean = mean * scale;
    mpz_class q = scaled_mean.get_num() / scaled_mean.get_den(); // truncates
    // Truncation goes towards zero, so an inexact negative quotient is lowered to the floor. That
    // keeps rest between 0 and 1 for both signs: -12.5 gives q = -13 and rest = 1/2.
    if (sgn(scaled_mean) < 0 && q * scaled_mean.get_den() != scaled_mean.get_num())
        --q;
    const mpq_class rest = scaled_mean - mpq_class(q);
    // An exact half goes to the even neighbour: -13 with rest 1/2 moves up to -12, while 12 with
    // rest 1/2 stays.
    if (rest > mpq_class(1, 2) || (rest == mpq_class(1, 2) && mpz_odd_p(q.get_mpz_t())))
        ++q;
    QString sd;
    // The sample variance divides by n - 1, so a single reading leaves sd empty.
    if (values.size() >= 2) {
        mpq_class squares = 0;
        for (const QString &v : values) {
            const mpq_class dev = exact(v) - mean;
            squares += dev * dev;
        }
        const mpq_class var = squares / mpq_class(long(values.size() - 1));
        mpf_class root(var, 1024);
        // Adding a half before the floor below rounds to nearest; the root is never negative, so
        // the sign needs no care here.
        root = sqrt(root) * mpf_class(scale, 1024) + mpf_class(0.5, 1024);
        sd = fixed(mpz_class(floor(root)), p);
    }
    return {fixed(q, p), sd};
}

QString random_value(QRandomGenerator &rng, int family)
{
    switch (family) {
    case 0: // a balance: two decimals around 12 g
        return QString::number(1150 + rng.bounded(200)).insert(2, QLatin1Char('.'));
    case 1: // 1e9 plus small deltas
        return QStringLiteral("1000000000.%1").arg(rng.bounded(1000), 3, 10, QLatin1Char('0'));
    default: { // signs, leading zeros and a mix of decimals
        const int decimals = rng.bounded(5);
        // Nine places for a number below 100,000,000 leave at least one leading zero: 1234567 with
        // three decimals becomes 001234.567. The sign is drawn separately, so zero can carry a
        // minus too.
        QString digits = QStringLiteral("%1").arg(rng.bounded(100000000), 9, 10, QLatin1Char('0'));
        if (decimals > 0)
            digits.insert(digits.size() - decimals, QLatin1Char('.'));
        return (rng.bounded(2) ? QStringLiteral("-") : QString()) + digits;
    }
    }
}

} // namespace

class TestChartStatistics : public QObject
{
    Q_OBJECT

private slots:
    void rounding_data();
    void rounding();
    void matches_two_pass_data();
    void matches_two_pass();
    void rate_and_empty_range();
    void divide_rounded_ties_data();
    void divide_rounded_ties();
};

void TestChartStatistics::rounding_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("mean");
    QTest::addColumn<QString>("std_dev");
    QTest::addColumn<QString>("last");

    // The deviation is 0.75 / sqrt(2) = 0.53033, cut to the same four decimals as the mean.
    QTest::newRow("two decimals give four") << QStringList{"12.50", "13.25"} << "12.50"
                                            << "13.25"
                                            << "12.8750"
                                            << "0.5303"
                                            << "13.25";
    // The minimum keeps its leading zero because it is the reading's own text; the mean is a
    // computed number and loses it.
    QTest::newRow("one reading has no std dev") << QStringList{"-012.50"} << "-012.50"
                                                << "-012.50"
                                                << "-12.5000"
                                                << ""
                                                << "-012.50";
    // The mean is 1/8 = 0.125, exactly between 0.12 and 0.13.
    QTest::newRow("tie rounds down to even")
        << QStringList{"0", "0", "0", "0", "0", "0", "0", "1"} << "0"
        << "1"
        << "0.12"
        << "0.35"
        << "1";
    QTest::newRow("tie rounds up to even")
        << QStringList{"0", "0", "0", "0", "0", "0", "1", "2"} << "0"
        << "2"
        << "0.38"
        << "0.74"
        << "2";
    QTest::newRow("negative tie") << QStringList{"-1", "0", "0", "0", "0", "0", "0", "0"} << "-1"
                                  << "0"
                                  << "-0.12"
                                  << "0.35"
                                  << "0";
    QTest::newRow("most decimals decide") << QStringList{"1.5", "2.25", "3"} << "1.5"
                                          << "3"
                                          << "2.2500"
                                          << "0.7500"
                                          << "3";
    // Squares near 1e18 are 128 apart in double precision, so summing them in doubles would swamp
    // the expected 0.0071.
    QTest::newRow("1e9 plus a hundredth")
        << QStringList{"1000000000.01", "1000000000.02"} << "1000000000.01"
        << "1000000000.02"
        << "1000000000.0150"
        << "0.0071"
        << "1000000000.02";
    // Both min and max show the first of the equal readings, while last shows the final one.
    QTest::newRow("equal values: the first is shown") << QStringList{"05.0", "5.00", "5"} << "05.0"
                                                      << "05.0"
                                                      << "5.0000"
                                                      << "0.0000"
                                                      << "5";
    QTest::newRow("trailing point and leading zeros") << QStringList{"012.", "13."} << "012."
                                                      << "13."
                                                      << "12.50"
                                                      << "0.71"
                                                      << "13.";
    // Arabic-Indic digits must parse to 12.50, yet come back unchanged as the minimum.
    QTest::newRow("digits of another script") << QStringList{"١٢.٥٠", "13.25"} << "١٢.٥٠"
                                              << "13.25"
                                              << "12.8750"
                                              << "0.5303"
                                              << "13.25";
    QTest::newRow("minus zero") << QStringList{"-0.0", "0.1"} << "-0.0"
                                << "0.1"
                                << "0.050"
                                << "0.071"
                                << "0.1";
}

void TestChartStatistics::rounding()
{
    QFETCH(QStringList, values);
    const ChartSeries s = series_of(values);
    const StatisticsTexts t = compute_statistics(s, 0, s.size());
    QCOMPARE(t.count, QString::number(values.size()));
    QTEST(t.min, "min");
    QTEST(t.max, "max");
    QTEST(t.mean, "mean");
    QTEST(t.std_dev, "std_dev");
    QTEST(t.last, "last");
}

void TestChartStatistics::matches_two_pass_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("count");
    QTest::newRow("balance, 3") << 0 << 3;
    QTest::newRow("balance, 2000") << 0 << 2000;
    QTest::newRow("1e9 + deltas, 1000") << 1 << 1000;
    QTest::newRow("1e9 + deltas, 20000") << 1 << 20000;
    QTest::newRow("signs and mixed decimals, 1500") << 2 << 1500;
}

// Whole runs and random sub-ranges, so block summaries and their ragged ends are both used.
void TestChartStatistics::matches_two_pass()
{
    QFETCH(int, family);
    QFETCH(int, count);
    // The seed depends on the row alone, so a failing row repeats with the same values and ranges.
    QRandomGenerator rng(quint32(family * 7919 + count));
    QStringList values;
    for (int i = 0; i < count; ++i)
        values << random_value(rng, family);
    const ChartSeries s = series_of(values);
    QList<std::pair<int, int>> ranges{{0, count}};
    for (int k = 0; k < 6; ++k) {
        const int a = rng.bounded(count);
        // The end lies between a + 1 and count, so no range is empty and two_pass() never divides
        // by zero.
        ranges.append({a, a + 1 + rng.bounded(count - a)});
    }
    for (const auto &[begin, end] : ranges) {
        const QStringList part = values.mid(begin, end - begin);
        const auto [mean, sd] = two_pass(part);
        const StatisticsTexts t = compute_statistics(s, begin, end);
        QCOMPARE(t.mean, mean);
        QCOMPARE(t.std_dev, sd);
        auto by_value = [](const QString &a, const QString &b) { return exact(a) < exact(b); };
        // Compared by value, since equal readings may be written differently, for example with
        // other leading zeros or decimals.
        QCOMPARE(exact(t.min), exact(*std::min_element(part.begin(), part.end(), by_value)));
        QCOMPARE(exact(t.max), exact(*std::max_element(part.begin(), part.end(), by_value)));
        QCOMPARE(t.last, part.last());
    }
}

void TestChartStatistics::rate_and_empty_range()
{
    const ChartSeries s = series_of({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 1000);
    // The rate counts intervals, not readings: ten readings span nine intervals in 9 s, which is
    // 60 a minute. Dividing ten by 9 s would give 66.7.
    QCOMPARE(compute_statistics(s, 0, 10).rate, QStringLiteral("60.0 /min"));
    QCOMPARE(compute_statistics(s, 0, 4).rate, QStringLiteral("60.0 /min"));
    // One reading spans no time, so there is no rate to show.
    QCOMPARE(compute_statistics(s, 3, 4).rate, QString());
    const StatisticsTexts empty = compute_statistics(s, 5, 5);
    QCOMPARE(empty.count, QStringLiteral("0"));
    QVERIFY(empty.mean.isEmpty() && empty.min.isEmpty() && empty.last.isEmpty());
}

void TestChartStatistics::divide_rounded_ties_data()
{
    QTest::addColumn<QString>("num");
    QTest::addColumn<QString>("den");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("half to even, down") << "1"
                                        << "8" << 2 << "0.12";
    QTest::newRow("half to even, up") << "3"
                                      << "8" << 2 << "0.38";
    // -2.5 goes to the even -2, and with zero decimals the text has no point.
    QTest::newRow("negative half") << "-5"
                                   << "2" << 0 << "-2";
    QTest::newRow("above half") << "51"
                                << "100" << 0 << "1";
    // -0.001 rounds to zero, which must not keep its minus sign.
    QTest::newRow("small negative") << "-1"
                                    << "1000" << 2 << "0.00";
}

void TestChartStatistics::divide_rounded_ties()
{
    QFETCH(QString, num);
    QFETCH(QString, den);
    QFETCH(int, decimals);
    QTEST(divide_rounded(num, den, decimals), "expected");
}

QTEST_GUILESS_MAIN(TestChartStatistics)
#include "test_chart_statistics.moc"
