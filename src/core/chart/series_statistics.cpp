/*
 * Produces the statistics rows for a range of readings. compute_statistics() gets the extremes and
 * sums from summarize(), then works out mean and deviation as GMP integer fractions that are
 * rounded once, directly to the number of decimals shown. If the series has lost its exact sums, a
 * floating-point pass over the readings replaces that step.
 */
#include "core/chart/series_statistics.h"

#include <QCoreApplication>

#include <gmpxx.h>

#include <cmath>

namespace {

mpz_class to_mpz(wide_int v)
{
    const bool negative = v < 0;
    // Negating as unsigned also works for the most negative value, which has no positive
    // counterpart in wide_int. The magnitude is then handed to GMP in two 64-bit halves.
    const wide_uint m = negative ? -static_cast<wide_uint>(v) : v;
    mpz_class hi(static_cast<unsigned long>(quint64(m >> 64)));
    mpz_class out = hi << 64;
    out += mpz_class(static_cast<unsigned long>(quint64(m)));
    return negative ? mpz_class(-out) : out;
}

mpz_class ten_to(int n)
{
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, unsigned(n));
    return p;
}

// num / den (den > 0) rounded half to even.
mpz_class round_half_even(const mpz_class &num, const mpz_class &den)
{
    mpz_class q;
    mpz_class r;
    // Floor division leaves a remainder that is never negative, so one comparison with half of den
    // serves both signs. 5 / 2 gives q = 2 with a tie and stays 2; -5 / 2 gives q = -3 with a tie
    // and goes up to -2.
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
    const int c = cmp(mpz_class(2 * r), den);
    if (c > 0 || (c == 0 && mpz_odd_p(q.get_mpz_t())))
        ++q;
    return q;
}

// An integer count of 10^-decimals as decimal text.
QString fixed_point(const mpz_class &q, int decimals)
{
    QString digits = QString::fromStdString(mpz_class(abs(q)).get_str());
    // Pads so that a digit stands before the point: 5 at 2 decimals becomes "005" and then "0.05".
    if (digits.size() <= decimals)
        digits.prepend(QString(decimals + 1 - digits.size(), QLatin1Char('0')));
    if (decimals > 0)
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    // The sign comes from the rounded integer, so a small negative value that rounds to zero shows
    // no minus.
    return sgn(q) < 0 ? QLatin1Char('-') + digits : digits;
}

// For 12.5 and 12.7 the shift is 125 and s1 is 2, so the total is 252; at 3 decimals 252 * 1000 /
// (2 * 10) = 12600, shown as "12.600".
QString exact_mean(const ChartSeries &s, const RangeSummary &r, int decimals)
{
    const mpz_class n(static_cast<unsigned long>(r.count()));
    // sum = n * shift + s1, all at the series' scale.
    const mpz_class total = n * to_mpz(s.shift()) + to_mpz(r.sums.s1);
    return fixed_point(round_half_even(total * ten_to(decimals), n * ten_to(s.scale())), decimals);
}

// sqrt(num / den) rounded half to even: floor of the root, then a comparison with the
// midpoint done in integers, so a tie is seen as a tie.
mpz_class rounded_sqrt(const mpz_class &num, const mpz_class &den)
{
    mpz_class floor_ratio = num / den;
    mpz_class root;
    mpz_sqrt(root.get_mpz_t(), floor_ratio.get_mpz_t());
    // Compares num / den with (root + 1/2) squared, multiplied through by 4 * den to stay in
    // integers. For 25 / 4 the root is 2 and both sides are 100: a tie, and 2 stays because it is
    // even.
    const mpz_class mid = 2 * root + 1;
    const int c = cmp(mpz_class(4 * num), mpz_class(mid * mid * den));
    if (c > 0 || (c == 0 && mpz_odd_p(root.get_mpz_t())))
        ++root;
    return root;
}

// Needs at least two readings, or den would be zero. The shift cancels out of n * s2 - s1 * s1,
// and the powers of ten are doubled because they go under the root. For 12.5 and 12.7: spread 4,
// ratio 4000000 / 200 = 20000, root 141, shown as "0.141".
QString exact_std_dev(const ChartSeries &s, const RangeSummary &r, int decimals)
{
    const mpz_class n(static_cast<unsigned long>(r.count()));
    const mpz_class s1 = to_mpz(r.sums.s1);
    const mpz_class spread = n * to_mpz(r.sums.s2) - s1 * s1;
    const mpz_class num = spread * ten_to(2 * decimals);
    const mpz_class den = n * (n - 1) * ten_to(2 * s.scale());
    return fixed_point(rounded_sqrt(num, den), decimals);
}

// Only for a series that overflowed its exact sums or holds a value too long to keep exactly.
std::pair<QString, QString> approximate_mean_and_std_dev(const ChartSeries &s,
                                                         const RangeSummary &r, int decimals)
{
    long double mean = 0;
    long double m2 = 0;
    qsizetype n = 0;
    for (qsizetype i = r.begin; i < r.end; ++i) {
        const long double x = s.value(i);
        ++n;
        // Welford's method: the squared term multiplies the distance from the old mean by the
        // distance from the new one, so a single pass is enough and no large sums of squares build
        // up.
        const long double delta = x - mean;
        mean += delta / n;
        m2 += delta * (x - mean);
    }
    const QString sd =
        n >= 2 ? QString::number(double(std::sqrt(m2 / (n - 1))), 'f', decimals) : QString();
    return {QString::number(double(mean), 'f', decimals), sd};
}

} // namespace

// Both texts must be whole decimal numbers, the denominator above zero; GMP's constructor throws
// on malformed text. 103 / 8 at 4 decimals gives "12.8750".
QString divide_rounded(const QString &numerator, const QString &denominator, int decimals)
{
    const mpz_class num(numerator.toStdString(), 10);
    const mpz_class den(denominator.toStdString(), 10);
    return fixed_point(round_half_even(num * ten_to(decimals), den), decimals);
}

StatisticsTexts compute_statistics(const ChartSeries &series, qsizetype begin, qsizetype end)
{
    const RangeSummary r = series.summarize(begin, end);
    StatisticsTexts t;
    t.count = QString::number(r.count());
    if (r.count() == 0)
        return t;
    // These are taken from the readings' own text, so they keep the digits as received.
    t.min = series.text(r.min_index);
    t.max = series.text(r.max_index);
    t.last = series.text(r.end - 1);
    const int decimals = r.max_decimals + 2;
    if (r.exact) {
        t.mean = exact_mean(series, r, decimals);
        if (r.count() >= 2)
            t.std_dev = exact_std_dev(series, r, decimals);
    } else {
        std::tie(t.mean, t.std_dev) = approximate_mean_and_std_dev(series, r, decimals);
    }
    // Can be 0 even with many readings, since several may share a time; the rate is then left
    // empty.
    const qint64 span = series.time(r.end - 1) - series.time(r.begin);
    if (r.count() >= 2 && span > 0) {
        // Enough digits for a slow instrument, no false precision for a fast one.
        const double rate = double(r.count() - 1) * 60000.0 / double(span);
        // The rate counts intervals, not readings: 11 readings over 5000 ms give 10 * 60000 / 5000
        // = 120, shown without decimals.
        const int decimals = rate >= 100 ? 0 : rate >= 1 ? 1 : 2;
        t.rate = QString::number(rate, 'f', decimals) +
                 QCoreApplication::translate("SeriesStatistics", " /min");
    }
    return t;
}
