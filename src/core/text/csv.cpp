/*
 * Turns lists of strings into CSV lines and CSV text back into records. Writing passes each value
 * through the quoting rule and joins the results. Reading is one pass over the characters, steered
 * by a few flags that the two lambdas reset as they close a field or a record. The first error
 * ends the pass, and records completed before it stay in the result beside the message.
 */
#include "core/text/csv.h"

namespace vandrel {

QString csvField(const QString& value)
{
    const bool needsQuotes = value.contains(u',') || value.contains(u'"') ||
                             value.contains(u'\r') || value.contains(u'\n');
    if (!needsQuotes)
        return value;
    QString quoted = value;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvRecord(const QStringList& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        line += csvField(fields[i]);
    }
    // An empty list still gives a line end, which parseCsv reads back as one record with one empty
    // field.
    line += QStringLiteral("\r\n");
    return line;
}

CsvParse parseCsv(QStringView text)
{
    CsvParse result;
    // Left in place, the mark would join the first field, and an opening quote after it would be
    // refused.
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);

    QStringList record;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the current field was quoted and its closing quote seen
    bool recordOpen = false; // something of the current record has been read
    int line = 1;
    int quoteLine = 1; // where the open quoted field began

    auto endField = [&] {
        record.append(field);
        field.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        result.records.append(record);
        record.clear();
        recordOpen = false;
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                // The CR of a CRLF is not counted, as its LF follows and is; both stay in the
                // field.
                if (c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n')))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == u',') {
            endField();
            recordOpen = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRecord();
            ++line;
        } else if (wasQuoted) {
            result.error =
                QStringLiteral("Line %1: text after the closing quote of a field.").arg(line);
            return result;
        } else if (c == u'"') {
            if (!field.isEmpty()) {
                result.error = QStringLiteral("Line %1: a quote inside a field that does not "
                                              "start with one.")
                                   .arg(line);
                return result;
            }
            quoted = true;
            quoteLine = line;
            recordOpen = true;
        } else {
            field += c;
            recordOpen = true;
        }
    }
    if (quoted) {
        result.error = QStringLiteral("Line %1: a quoted field is not closed.").arg(quoteLine);
        return result;
    }
    // Text may end without a line end: "a,b" still yields its record, and "a," yields "a" and an
    // empty field.
    if (recordOpen || !field.isEmpty() || wasQuoted)
        endRecord();
    return result;
}

} // namespace vandrel
