#pragma once

#include <QFile>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel::licence {

// Splits a byte stream into lines, a buffer at a time, so that a file of any size is read
// with little memory. "\r\n", "\n" and a lone "\r" each end a line; a last line without a
// line break counts, nothing after the last line break does not. A line longer than the
// buffer makes the buffer grow to hold it.
class LineReader
{
public:
    // Fills data with at most max bytes; returns how many, 0 at the end. Failures throw.
    using Source = std::function<qint64(char* data, qint64 max)>;

    explicit LineReader(Source source, qsizetype bufferSize = 1 << 20);

    // The next line without its line break, as a view into the buffer that stays valid until
    // the next call. False at the end of the input.
    bool next(std::string_view& line);

private:
    // Where the next c at or after m_begin is, or m_end when the buffer holds none.
    std::size_t find(char c, std::size_t& cache);
    // Keeps the unread tail, reads more behind it; false when the source has nothing more.
    bool fill();

    Source m_source;
    std::vector<char> m_buf;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    // Scan positions for the two line-break bytes (see find()).
    std::size_t m_lf = 0;
    std::size_t m_cr = 0;
    bool m_eof = false;
};

// Number of lines next() would give for the same input, counted without splitting.
qint64 countLines(const LineReader::Source& source, qsizetype bufferSize = 1 << 20);

// Fields 1..count of a "|"-separated line into out[0..count-1], taken one after the other
// from the front: a field runs to the next "|", positions the line does not reach are empty
// and fields after position count are ignored. Returns how many positions the line reached.
int splitFields(std::string_view line, std::string_view* out, int count);

// True when every byte is below 0x80.
bool isAscii(std::string_view bytes);
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isUtf8(std::string_view bytes);
// Appends the bytes as UTF-8 text: well-formed sequences unchanged, every other byte read as
// Windows-1252 (the code page older licence records were typed in). At most three output
// bytes per input byte.
void appendAsUtf8(std::string_view bytes, std::string& out);

// One licence file (EN.dat or HD.dat) read line by line straight from the disk.
class LicenceFile
{
public:
    explicit LicenceFile(const QString& path, qsizetype bufferSize = 1 << 20);

    // False when the file is missing or cannot be opened for reading.
    bool open();
    // Counts the lines from the start. Throws IoError when reading fails.
    qint64 countLines();
    // Goes back to the first line. Throws IoError.
    void rewind();
    // The next line (see LineReader::next). Throws IoError when reading fails.
    bool next(std::string_view& line) { return m_reader.next(line); }

    const QString& path() const { return m_path; }

private:
    qint64 read(char* data, qint64 max);

    QString m_path;
    QFile m_file;
    qsizetype m_bufferSize;
    LineReader m_reader;
};

} // namespace vandrel::licence
