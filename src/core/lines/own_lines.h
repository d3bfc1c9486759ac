#pragma once

#include "core/lines/line_source.h"
#include "core/lines/packed_text.h"

// The lines of a pane that keeps its own text: what it was given, packed.
class OwnLines : public LineSource
{
public:
    void appended(QStringView text, qsizetype first_line, qsizetype breaks) override;
    void cleared() override;
    qsizetype length(qsizetype line) const override;
    void read(qsizetype line, QString &into) const override;
    QLatin1StringView latin1(qsizetype line) const override;

private:
    PackedText lines_;        // every line but the last, without its break
    QString open_line_;       // the last line, still open
    bool pending_cr_ = false; // the text so far ended in CR: a leading LF belongs to it
};
