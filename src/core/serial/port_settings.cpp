/*
 * Turns the texts of a port's settings into typed values, or into a translated message saying
 * which text was refused. Fields are checked in a fixed order and the first bad one ends the work,
 * so a caller sees one error at a time. The device name is copied unchecked, and an unknown parity
 * falls back instead of failing.
 */
#include "core/serial/port_settings.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {

// Empty result for text that is not a whole number: "+8" gives 8, while "8.0", "-" and blank text
// give none.
std::optional<qint64> whole_number(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (!t.isEmpty() && (t.front() == u'+' || t.front() == u'-'))
        ++i;
    if (i == t.size())
        return std::nullopt;
    // With ASCII digits ensured here, a failed conversion below can only mean overflow.
    for (qsizetype j = i; j < t.size(); ++j) {
        if (t.at(j) < u'0' || t.at(j) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    // Overflow of either sign becomes the largest qint64, which the callers' range checks refuse.
    if (!ok) // more digits than any port could use
        return std::numeric_limits<qint64>::max();
    return value;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// The match is exact, case and spaces included; a text not in the map gives no parity.
Parity parity_from_text(const QString &text)
{
    for (const ParityName &entry : parity_map) {
        if (text == QLatin1String(entry.name))
            return entry.parity;
    }
    return Parity::None;
}

PortSettingsResult port_settings_from_texts(const PortSettingTexts &texts)
{
    PortSettings s;
    s.device = texts.device;

    // Tested first because whole_number() would report blank text as not a number.
    if (texts.baud.trimmed().isEmpty())
        return {std::nullopt,
                QCoreApplication::translate("PortSettings", "the baud rate is empty")};
    const std::optional<qint64> baud = whole_number(texts.baud);
    if (!baud)
        return {std::nullopt, QCoreApplication::translate("PortSettings",
                                                          "the baud rate %1 is not a whole number")
                                  .arg(quoted(texts.baud))};
    // Must precede the cast, which would otherwise narrow 4294967297 to 1.
    if (*baud <= 0 || *baud > std::numeric_limits<qint32>::max())
        return {std::nullopt,
                QCoreApplication::translate("PortSettings", "the baud rate %1 is out of range")
                    .arg(quoted(texts.baud.trimmed()))};
    s.baud_rate = static_cast<qint32>(*baud);

    const std::optional<qint64> bits = whole_number(texts.data_bits);
    if (!bits)
        return {std::nullopt, QCoreApplication::translate("PortSettings",
                                                          "the data bits %1 are not a whole number")
                                  .arg(quoted(texts.data_bits))};
    if (*bits < 5 || *bits > 8)
        return {std::nullopt,
                QCoreApplication::translate("PortSettings",
                                            "%1 data bits are not possible: the port takes 5, 6, "
                                            "7 or 8")
                    .arg(*bits)};
    s.data_bits = static_cast<int>(*bits);

    s.parity = parity_from_text(texts.parity);

    bool ok = false;
    const double stop = texts.stop_bits.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(stop))
        return {std::nullopt,
                QCoreApplication::translate("PortSettings", "the stop bits %1 are not a number")
                    .arg(quoted(texts.stop_bits))};
    // Exact comparison works because 1, 1.5 and 2 have exact binary forms.
    if (stop == 1.0)
        s.stop_bits = StopBits::One;
    else if (stop == 1.5)
        s.stop_bits = StopBits::OneAndHalf;
    else if (stop == 2.0)
        s.stop_bits = StopBits::Two;
    else
        return {std::nullopt,
                QCoreApplication::translate("PortSettings",
                                            "%1 stop bits are not possible: the port takes 1, 1.5 "
                                            "or 2")
                    .arg(texts.stop_bits.trimmed())};
    return {s, QString()};
}
