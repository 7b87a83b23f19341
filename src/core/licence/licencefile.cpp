#include "core/licence/licencefile.h"

#include "core/app/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vandrel::licence {

namespace {

// A view for the positions a line does not reach: empty text, never a null pointer (SQLite
// would store a null pointer as NULL).
constexpr char Empty[] = "";

// Code points of the bytes 0x80-0x9F in Windows-1252; the five it leaves undefined keep their
// C1 control code points, so that no byte is lost.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the well-formed UTF-8 sequence starting at p (p < e, *p >= 0x80), 0 if none.
int utf8Length(const unsigned char* p, const unsigned char* e)
{
    const unsigned char c = *p;
    int len = 0;
    unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (e - p < len)
        return 0;
    if (p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 2; i < len; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return len;
}

void appendCodePoint(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// LineReader

LineReader::LineReader(Source source, qsizetype bufferSize)
    : m_source(std::move(source)),
      m_buf(static_cast<std::size_t>(std::max<qsizetype>(bufferSize, 1)))
{}

std::size_t LineReader::find(char c, std::size_t& cache)
{
    // Invariant: when cache >= m_begin, [m_begin, cache) holds no c, so the search goes on
    // from there; this keeps a file that uses only one of the two break bytes linear.
    if (cache < m_begin)
        cache = m_begin;
    if (cache < m_end) {
        const void* hit = std::memchr(m_buf.data() + cache, c, m_end - cache);
        cache =
            hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - m_buf.data()) : m_end;
    }
    return cache;
}

bool LineReader::fill()
{
    if (m_begin > 0) {
        std::memmove(m_buf.data(), m_buf.data() + m_begin, m_end - m_begin);
        m_lf = m_lf >= m_begin ? m_lf - m_begin : 0;
        m_cr = m_cr >= m_begin ? m_cr - m_begin : 0;
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_buf.size())
        m_buf.resize(m_buf.size() * 2);
    const qint64 got = m_source(m_buf.data() + m_end, static_cast<qint64>(m_buf.size() - m_end));
    if (got <= 0)
        return false;
    m_end += static_cast<std::size_t>(got);
    return true;
}

bool LineReader::next(std::string_view& line)
{
    for (;;) {
        const std::size_t lf = find('\n', m_lf);
        const std::size_t cr = find('\r', m_cr);
        const std::size_t end = std::min(lf, cr);
        if (end < m_end) {
            std::size_t after = end + 1;
            if (m_buf[end] == '\r') {
                // A CR as the last byte read may be the first half of a CRLF.
                if (end + 1 == m_end && !m_eof) {
                    if (!fill())
                        m_eof = true;
                    continue;
                }
                if (end + 1 < m_end && m_buf[end + 1] == '\n')
                    after = end + 2;
            }
            line = std::string_view(m_buf.data() + m_begin, end - m_begin);
            m_begin = after;
            return true;
        }
        if (m_eof) {
            if (m_begin == m_end)
                return false;
            line = std::string_view(m_buf.data() + m_begin, m_end - m_begin);
            m_begin = m_end;
            return true;
        }
        if (!fill())
            m_eof = true;
    }
}

qint64 countLines(const LineReader::Source& source, qsizetype bufferSize)
{
    std::vector<char> buf(static_cast<std::size_t>(std::max<qsizetype>(bufferSize, 1)));
    qint64 lines = 0;
    bool pendingCr = false; // the last chunk ended in CR: an LF starting this one belongs to it
    bool tail = false;      // bytes after the last line break so far
    for (;;) {
        const qint64 got = source(buf.data(), static_cast<qint64>(buf.size()));
        if (got <= 0)
            break;
        const char* p = buf.data();
        const char* const e = p + got;
        if (pendingCr && *p == '\n')
            ++p;
        pendingCr = false;
        const auto next = [e](const char* from, char c) {
            const void* hit = std::memchr(from, c, static_cast<std::size_t>(e - from));
            return hit ? static_cast<const char*>(hit) : e;
        };
        const char* lf = next(p, '\n');
        const char* cr = next(p, '\r');
        bool broke = false;
        for (;;) {
            const char* t = std::min(lf, cr);
            if (t == e)
                break;
            ++lines;
            broke = true;
            if (*t == '\r') {
                if (t + 1 == e) {
                    pendingCr = true;
                    p = e;
                } else {
                    p = t[1] == '\n' ? t + 2 : t + 1;
                }
            } else {
                p = t + 1;
            }
            if (lf < p)
                lf = next(p, '\n');
            if (cr < p)
                cr = next(p, '\r');
        }
        tail = broke ? p < e : (tail || p < e);
    }
    return lines + (tail ? 1 : 0);
}

int splitFields(std::string_view line, std::string_view* out, int count)
{
    const char* p = line.data() ? line.data() : Empty;
    const char* const e = p + line.size();
    int reached = 0;
    bool more = true; // nextfield on an emptied line still gives one empty field
    for (int k = 0; k < count; ++k) {
        if (!more) {
            out[k] = std::string_view(Empty);
            continue;
        }
        const void* hit = std::memchr(p, '|', static_cast<std::size_t>(e - p));
        const char* bar = hit ? static_cast<const char*>(hit) : e;
        out[k] = std::string_view(p, static_cast<std::size_t>(bar - p));
        reached = k + 1;
        if (bar == e) {
            more = false;
        } else {
            p = bar + 1;
        }
    }
    return reached;
}

bool isAscii(std::string_view bytes)
{
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint64_t acc = 0;
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        acc |= word;
        p += 8;
        n -= 8;
    }
    while (n > 0) {
        acc |= static_cast<unsigned char>(*p++);
        --n;
    }
    return (acc & 0x8080808080808080ULL) == 0;
}

bool isUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const e = p + bytes.size();
    while (p < e) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int len = utf8Length(p, e);
        if (len == 0)
            return false;
        p += len;
    }
    return true;
}

void appendAsUtf8(std::string_view bytes, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const e = p + bytes.size();
    while (p < e) {
        if (*p < 0x80) {
            out += static_cast<char>(*p++);
            continue;
        }
        const int len = utf8Length(p, e);
        if (len > 0) {
            out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
            p += len;
            continue;
        }
        appendCodePoint(*p < 0xA0 ? Cp1252High[*p - 0x80] : char32_t(*p), out);
        ++p;
    }
}

// LicenceFile

LicenceFile::LicenceFile(const QString& path, qsizetype bufferSize)
    : m_path(path), m_file(path), m_bufferSize(bufferSize),
      m_reader([this](char* data, qint64 max) { return read(data, max); }, bufferSize)
{}

bool LicenceFile::open()
{
    // Unbuffered: the reader has its own buffer, a second one would only copy.
    return m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 LicenceFile::read(char* data, qint64 max)
{
    const qint64 got = m_file.read(data, max);
    if (got < 0)
        throw IoError(m_path + QStringLiteral(": ") + m_file.errorString());
    return got;
}

qint64 LicenceFile::countLines()
{
    rewind();
    const qint64 lines = licence::countLines(
        [this](char* data, qint64 max) { return read(data, max); }, m_bufferSize);
    rewind();
    return lines;
}

void LicenceFile::rewind()
{
    if (!m_file.seek(0))
        throw IoError(m_path + QStringLiteral(": ") + m_file.errorString());
    m_reader = LineReader([this](char* data, qint64 max) { return read(data, max); }, m_bufferSize);
}

} // namespace vandrel::licence
