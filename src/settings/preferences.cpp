#include "settings/preferences.h"

#include "settings/json_fields.h"

#include <array>

namespace {

using Field = JsonField<Preferences>;

// In file order; a new option is a member of Preferences and a row here.
const std::array<Field, 3> PREFERENCE_FIELDS{{
    {"reconnect_automatically", &Preferences::reconnect_automatically},
    {"journal_keep_days", &Preferences::journal_keep_days},
    {"journal_max_megabytes", &Preferences::journal_max_megabytes},
}};

} // namespace

QByteArray write_preferences_json(const Preferences &preferences, const QByteArray &line_end)
{
    return write_json_fields<Preferences>(PREFERENCE_FIELDS, preferences, line_end);
}

Preferences preferences_from_object(const QJsonObject &object)
{
    return read_json_fields<Preferences>(PREFERENCE_FIELDS, object, Preferences{});
}
