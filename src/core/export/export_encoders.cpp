#include "core/export/export_encoders.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>

std::optional<MeasurementFormat> measurement_format_from_text(QStringView text)
{
    if (text == u"CSV")
        return MeasurementFormat::Csv;
    if (text == u"TXT")
        return MeasurementFormat::Txt;
    return std::nullopt;
}

LogLineEnds native_log_line_ends()
{
#ifdef Q_OS_WIN
    return LogLineEnds::CrLf;
#else
    return LogLineEnds::Lf;
#endif
}

qsizetype code_point_count(QStringView text)
{
    qsizetype count = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --count;
            ++i;
        }
    }
    return count;
}

namespace {

// Encodes straight into one growing buffer: a million records must not mean millions of
// temporary strings.
class Utf8Buffer
{
public:
    explicit Utf8Buffer(qsizetype expected) { bytes_.resize(std::max<qsizetype>(expected, 64)); }

    void append(QStringView text)
    {
        char *out = room(encoder_.requiredSpace(text.size()));
        used_ = encoder_.appendToBuffer(out, text) - bytes_.data();
    }
    // Bytes that are UTF-8 already.
    void append(QByteArrayView utf8)
    {
        if (utf8.isEmpty())
            return;
        std::memcpy(room(utf8.size()), utf8.data(), size_t(utf8.size()));
        used_ += utf8.size();
    }
    template <qsizetype N> void append_ascii(const char (&text)[N])
    {
        append(QByteArrayView(text, N - 1));
    }
    void append_repeated(char c, qsizetype count)
    {
        if (count <= 0)
            return;
        std::memset(room(count), c, size_t(count));
        used_ += count;
    }
    QByteArray take() &&
    {
        bytes_.truncate(used_);
        return std::move(bytes_);
    }

private:
    char *room(qsizetype needed)
    {
        if (used_ + needed > bytes_.size())
            bytes_.resize(std::max(bytes_.size() * 2, used_ + needed));
        return bytes_.data() + used_;
    }

    QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QByteArray bytes_;
    qsizetype used_ = 0;
};

// The field helpers below take either the decoded text (QStringView) or, for the usual all-ASCII
// record, the stored bytes (QByteArrayView), which go out without decoding and encoding again.
// On bytes, only ASCII characters are searched for: no byte of a multi-byte UTF-8 sequence is
// ASCII, so this holds for UTF-8 too.
qsizetype index_of(QStringView text, char c, qsizetype from = 0)
{
    return text.indexOf(QLatin1Char(c), from);
}
qsizetype index_of(QByteArrayView utf8, char c, qsizetype from = 0)
{
    return utf8.indexOf(c, from);
}

qsizetype characters(QStringView text)
{
    return code_point_count(text);
}
qsizetype characters(QByteArrayView ascii)
{
    return ascii.size();
}

// Inside an enclosed CSV field every double quote is written twice.
template <typename View> void append_quotes_doubled(Utf8Buffer &out, View text)
{
    qsizetype start = 0;
    for (qsizetype quote = index_of(text, '"'); quote >= 0; quote = index_of(text, '"', start)) {
        out.append(text.sliced(start, quote + 1 - start));
        out.append_ascii("\"");
        start = quote + 1;
    }
    out.append(text.sliced(start));
}

// The common CSV dialect: enclose only a field holding a separator, a quote or a line break.
template <typename View> void append_csv_field(Utf8Buffer &out, View field)
{
    const bool enclose = std::any_of(field.begin(), field.end(), [](auto c) {
        return c == u',' || c == u'"' || c == u'\r' || c == u'\n';
    });
    if (!enclose) {
        out.append(field);
        return;
    }
    out.append_ascii("\"");
    append_quotes_doubled(out, field);
    out.append_ascii("\"");
}

// The field ="{timestamp}", a formula that keeps spreadsheets from turning the timestamp into a
// number or a date. It holds quotes, so the dialect always encloses it.
template <typename View> void append_csv_timestamp(Utf8Buffer &out, View timestamp)
{
    out.append_ascii("\"=\"\"");
    append_quotes_doubled(out, timestamp);
    out.append_ascii("\"\"\"");
}

template <typename Record> void append_csv_row(Utf8Buffer &out, const Record &r)
{
    append_csv_timestamp(out, r.timestamp);
    out.append_ascii(",");
    append_csv_field(out, r.value);
    out.append_ascii(",");
    append_csv_field(out, r.unit);
    out.append_ascii("\r\n");
}

constexpr qsizetype TIMESTAMP_WIDTH = 28;
constexpr qsizetype VALUE_WIDTH = 15;

// Over-long fields are written whole; the columns after them simply move right.
template <typename View> void append_left_aligned(Utf8Buffer &out, View field, qsizetype width)
{
    out.append(field);
    out.append_repeated(' ', width - characters(field));
}

template <typename View> void append_right_aligned(Utf8Buffer &out, View field, qsizetype width)
{
    out.append_repeated(' ', width - characters(field));
    out.append(field);
}

template <typename Record> void append_txt_line(Utf8Buffer &out, const Record &r)
{
    append_left_aligned(out, r.timestamp, TIMESTAMP_WIDTH);
    out.append_ascii("\t");
    append_right_aligned(out, r.value, VALUE_WIDTH);
    out.append_ascii("\t");
    out.append(r.unit);
    out.append_ascii("\n");
}

// Each record in the cheapest form it offers.
template <typename AppendRecord>
void append_records(Utf8Buffer &out, const MeasurementCache &records, AppendRecord append)
{
    QString buffer;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (const std::optional<MeasurementBytes> ascii = records.ascii(i))
            append(out, *ascii);
        else
            append(out, records.view(i, buffer));
    }
}

// Every LF becomes CR LF, also one that follows a CR; a lone CR stays as it is.
template <typename View> void append_with_crlf(Utf8Buffer &out, View rest)
{
    for (qsizetype lf = index_of(rest, '\n'); lf >= 0; lf = index_of(rest, '\n')) {
        out.append(rest.first(lf));
        out.append_ascii("\r\n");
        rest = rest.sliced(lf + 1);
    }
    out.append(rest);
}

} // namespace

QByteArray encode_csv(const MeasurementCache &records, bool with_header)
{
    Utf8Buffer out(qsizetype(records.size()) * 48 + 32);
    if (with_header)
        out.append_ascii("Timestamp,Value,Unit\r\n");
    append_records(out, records, [](Utf8Buffer &o, const auto &r) { append_csv_row(o, r); });
    return std::move(out).take();
}

QByteArray encode_txt(const MeasurementCache &records, bool with_header)
{
    Utf8Buffer out(qsizetype(records.size()) * 52 + 128);
    if (with_header) {
        append_left_aligned(out, QStringView(u"Timestamp"), TIMESTAMP_WIDTH);
        out.append_ascii("\t");
        append_left_aligned(out, QStringView(u"Value"), VALUE_WIDTH);
        out.append_ascii("\tUnit\n");
        out.append_repeated('-', TIMESTAMP_WIDTH);
        out.append_ascii("\t");
        out.append_repeated('-', VALUE_WIDTH);
        out.append_ascii("\t----\n");
    }
    append_records(out, records, [](Utf8Buffer &o, const auto &r) { append_txt_line(o, r); });
    return std::move(out).take();
}

QByteArray encode_measurements(MeasurementFormat format, const MeasurementCache &records,
                               bool with_header)
{
    return format == MeasurementFormat::Csv ? encode_csv(records, with_header)
                                            : encode_txt(records, with_header);
}

QByteArray encode_log(const PackedText &entries, LogLineEnds line_ends)
{
    Utf8Buffer out(entries.size() * 64);
    QString buffer;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Most entries are kept as UTF-8 already: their bytes go out as they are.
        const QByteArrayView bytes = entries.utf8(i);
        if (!bytes.isNull()) {
            if (line_ends == LogLineEnds::Lf)
                out.append(bytes);
            else
                append_with_crlf(out, bytes);
            continue;
        }
        entries.read(i, buffer);
        if (line_ends == LogLineEnds::Lf)
            out.append(buffer);
        else
            append_with_crlf(out, QStringView(buffer));
    }
    return std::move(out).take();
}
