/*
 * Turns measurement records into CSV or aligned columns, and log entries into one block, all
 * returned as UTF-8 bytes. encode_measurements picks the table encoder by format, and both
 * encoders append row after row to one string through the field helpers. No file is touched here;
 * the caller decides on the header, which lets one table be encoded in several pieces.
 */
#include "export/export_encoders.h"

#include <QString>

// The match is exact and case-sensitive: "csv" gives none, and the caller has to deal with that.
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

// Counts a surrogate pair as one, so that column widths go by characters: "A" followed by one
// emoji is three UTF-16 units but counts as 2. An unpaired surrogate still counts as one.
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

// The common CSV dialect: enclose only fields holding a separator, a quote or a line break.
void append_csv_field(QString &out, QStringView field)
{
    const bool enclose = field.contains(u',') || field.contains(u'"') || field.contains(u'\r') ||
                         field.contains(u'\n');
    if (!enclose) {
        out += field;
        return;
    }
    out += u'"';
    // Quotes inside an enclosed field are doubled, so that a reader does not take them for its
    // end: a"b is written as "a""b".
    for (const QChar c : field) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

void append_spaces(QString &out, qsizetype count)
{
    // The count is negative when a field is wider than its column; then nothing is added.
    if (count > 0)
        out.resize(out.size() + count, u' ');
}

// Over-long fields are written whole; the columns after them simply move right.
void append_left_aligned(QString &out, QStringView field, qsizetype width)
{
    out += field;
    append_spaces(out, width - code_point_count(field));
}

void append_right_aligned(QString &out, QStringView field, qsizetype width)
{
    append_spaces(out, width - code_point_count(field));
    out += field;
}

// Heading, dashes and rows all use these widths, so a change here keeps them in line with each
// other.
constexpr qsizetype TIMESTAMP_WIDTH = 28;
constexpr qsizetype VALUE_WIDTH = 15;

} // namespace

// Each table is built as one text and converted once: far cheaper than a conversion per field.
QByteArray encode_csv(const std::vector<MeasurementRecord> &records, bool with_header)
{
    QString out;
    // A guess at the size of a row, to spare reallocations; longer rows still fit because the
    // string grows.
    out.reserve(qsizetype(records.size()) * 48 + 32);
    if (with_header)
        out += u"Timestamp,Value,Unit\r\n";
    QString formula;
    for (const MeasurementRecord &r : records) {
        // A formula keeps spreadsheets from turning the timestamp into a number or a date.
        formula.clear();
        formula += u"=\"";
        formula += r.timestamp;
        formula += u'"';
        // The formula holds quotes, so this field is enclosed in every row: the timestamp 12:00
        // ends up as "=""12:00""".
        append_csv_field(out, formula);
        out += u',';
        append_csv_field(out, r.value);
        out += u',';
        append_csv_field(out, r.unit);
        out += u"\r\n";
    }
    return out.toUtf8();
}

QByteArray encode_txt(const std::vector<MeasurementRecord> &records, bool with_header)
{
    QString out;
    out.reserve(qsizetype(records.size()) * 52 + 128);
    if (with_header) {
        append_left_aligned(out, u"Timestamp", TIMESTAMP_WIDTH);
        out += u'\t';
        append_left_aligned(out, u"Value", VALUE_WIDTH);
        out += u"\tUnit\n";
        out += QString(TIMESTAMP_WIDTH, u'-');
        out += u'\t';
        out += QString(VALUE_WIDTH, u'-');
        out += u"\t----\n";
    }
    for (const MeasurementRecord &r : records) {
        append_left_aligned(out, r.timestamp, TIMESTAMP_WIDTH);
        out += u'\t';
        // Values are padded on the left, unlike their heading: "12.5" gets 11 blanks before it to
        // fill the 15 columns.
        append_right_aligned(out, r.value, VALUE_WIDTH);
        out += u'\t';
        out += r.unit;
        out += u'\n';
    }
    return out.toUtf8();
}

QByteArray encode_measurements(MeasurementFormat format,
                               const std::vector<MeasurementRecord> &records, bool with_header)
{
    return format == MeasurementFormat::Csv ? encode_csv(records, with_header)
                                            : encode_txt(records, with_header);
}

QByteArray encode_log(const QStringList &entries, LogLineEnds line_ends)
{
    // Nothing is put between the entries, so each has to bring its own line feed, as the texts of
    // console_line do.
    QString out = entries.join(QString());
    // This also reaches line feeds in the middle of an entry, so a message of several lines gets
    // the same line ends throughout.
    if (line_ends == LogLineEnds::CrLf)
        out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out.toUtf8();
}
