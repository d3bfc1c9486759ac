#pragma once

#include "core/serial/serial_port.h"

#include <QString>

#include <array>
#include <optional>

struct ParityName
{
    const char *name;
    Parity parity;
};

// Matched exactly and case-sensitively; any other text means no parity.
inline constexpr std::array<ParityName, 5> parity_map{{{"None", Parity::None},
                                                       {"Even", Parity::Even},
                                                       {"Odd", Parity::Odd},
                                                       {"Mark", Parity::Mark},
                                                       {"Space", Parity::Space}}};

Parity parity_from_text(const QString &text);

// The texts of the connection controls.
struct PortSettingTexts
{
    QString device;
    QString baud;
    QString data_bits;
    QString parity;
    QString stop_bits;
};

struct PortSettingsResult
{
    std::optional<PortSettings> settings;
    QString error; // what was wrong, when settings is empty
};

// Converts in the order baud, data bits, parity, stop bits; the first failure is reported.
PortSettingsResult port_settings_from_texts(const PortSettingTexts &texts);
