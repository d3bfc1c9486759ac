// Settings file: any bytes go into the reader and must never crash it; whatever it accepts, and
// any values at all, must come back unchanged after a trip through the writer and the reader.

#include "fuzz_check.h"

#include "core/settings/settings_json.h"

#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

// Defaults no stored value can be mistaken for: a member the writer left out shows at once.
StoredSettings absent_marks(bool flag)
{
    const QString mark = flag ? QStringLiteral("\x01absent-a") : QStringLiteral("\x01absent-b");
    StoredSettings s;
    s.port = s.baud_rate = s.encoding = s.databits = s.stopbits = s.parity = mark;
    s.time_format = s.save_mode = s.output_path = s.file_format = mark;
    s.auto_scroll = s.show_welcome = flag;
    return s;
}

void check_layout(const QByteArray &file, const QByteArray &line_end)
{
    for (const char b : file)
        fuzz_check(static_cast<unsigned char>(b) < 0x80, "the settings file is not ASCII");
    fuzz_check(file.startsWith("{" + line_end), "the file does not open with a brace line");
    fuzz_check(file.endsWith(line_end + "}"), "the file does not end with a bare closing brace");
    const QList<QByteArray> lines = file.split('\n');
    fuzz_check(lines.size() == 14, "the file does not hold one line per member");
    for (qsizetype i = 1; i <= 12; ++i) {
        const QByteArray line = line_end == "\r\n" ? lines[i].chopped(1) : lines[i];
        fuzz_check(line.startsWith("    \""), "a member line does not start with four blanks");
        fuzz_check(line.endsWith(',') == (i < 12), "a comma missing or left over");
        fuzz_check(!line.contains('\r'), "a raw line break inside a member line");
    }
}

// The writer's output must read back, with every member present, to the values written.
void check_round_trip(const StoredSettings &settings)
{
    for (const QByteArray &line_end : {QByteArray("\n"), QByteArray("\r\n")}) {
        const QByteArray file = write_settings_json(settings, line_end);
        check_layout(file, line_end);
        const SettingsParse parsed = parse_settings_json(file);
        fuzz_check(parsed.object.has_value(), "the reader refused the writer's output");
        fuzz_check(parsed.object->size() == 12, "the written object does not hold twelve members");
        for (const bool flag : {false, true}) {
            const StoredSettings back = settings_from_object(*parsed.object, absent_marks(flag));
            fuzz_check(back == settings, "a value changed on its way through the file");
        }
        fuzz_check(write_settings_json(settings_from_object(*parsed.object, absent_marks(false)),
                                       line_end) == file,
                   "writing what was read gives other bytes");
    }
}

// Values straight from the input: two flags, then UTF-16 units (lone surrogates and controls
// included) cut into fields at U+FFFF.
StoredSettings settings_from_bytes(const std::uint8_t *data, std::size_t size)
{
    StoredSettings s;
    s.auto_scroll = data[0] & 1;
    s.show_welcome = data[0] & 2;
    QList<QString> fields(10);
    int field = 0;
    for (std::size_t i = 1; i + 1 < size && field < 10; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0xFFFF)
            ++field;
        else
            fields[field] += QChar(unit);
    }
    s.port = fields[0];
    s.baud_rate = fields[1];
    s.encoding = fields[2];
    s.databits = fields[3];
    s.stopbits = fields[4];
    s.parity = fields[5];
    s.time_format = fields[6];
    s.save_mode = fields[7];
    s.output_path = fields[8];
    s.file_format = fields[9];
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const SettingsParse parsed = parse_settings_json(bytes);
    if (parsed.object) {
        fuzz_check(parsed.error.isEmpty(), "an accepted file came with an error");
        check_round_trip(settings_from_object(*parsed.object, StoredSettings{}));
    } else {
        fuzz_check(!parsed.error.isEmpty(), "a refused file came without a description");
    }
    if (size > 0)
        check_round_trip(settings_from_bytes(data, size));
    return 0;
}
