#pragma once

#include <QString>

namespace vandrel::bench {

// Writes (or finds cached) a national-size amateur licence file set, EN.dat, HD.dat and AM.dat
// in the FCC layout (30, 59 and 18 fields, CRLF), with lines licence by licence in step, into
// root/licence-files-v<version>-<lines>/. Returns that folder, ending in "/". Throws
// vandrel::Error when a file cannot be written.
QString ensureLicenceFiles(const QString& root, qint64 lines);

} // namespace vandrel::bench
