#pragma once

#include <QString>

namespace vandrel::bench {

// Writes (or finds cached) a national-size amateur licence file set, EN.dat and HD.dat in the
// FCC layout (30 and 59 fields, CRLF), with lines licence by licence in step, into
// root/licence-files-v<version>-<lines>/. Returns that folder, ending in "/". Throws
// vandrel::Error when a file cannot be written.
QString ensureLicenceFiles(const QString& root, qint64 lines);

} // namespace vandrel::bench
