#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vandrel {

// CSV as RFC 4180 writes it: fields separated by commas, records ended by CRLF, a field that
// holds a comma, a quote, a CR or a LF quoted with its quotes doubled. A spreadsheet opens
// such a file without asking how to split it.
QString csvField(const QString& value);
QString csvRecord(const QStringList& fields);

// The records of a CSV text, as RFC 4180 reads them, with the line ends that files written
// elsewhere use too (CRLF, LF or CR alone) and a UTF-8 byte-order mark ignored. A quoted field
// may hold line ends. A final empty line is not a record.
struct CsvParse
{
    QList<QStringList> records;
    // Empty when the text was well formed; otherwise what was wrong and on which line (from 1).
    QString error;
};
CsvParse parseCsv(QStringView text);

} // namespace vandrel
