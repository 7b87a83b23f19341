// Feeds arbitrary bytes to the licence file line reader and field splitter. The first byte
// picks the buffer and read sizes, so that line breaks land on every buffer edge. The lines
// must match a plain byte-by-byte split, the line count must agree, and the fields of every
// line must join back to the line.

#include "core/licence/licencefile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vandrel::licence;

namespace {

std::vector<std::string> plainSplit(const std::string& s)
{
    std::vector<std::string> lines;
    std::string cur;
    bool pending = false; // bytes after the last break
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(cur);
            cur.clear();
            pending = false;
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
            pending = true;
        }
    }
    if (pending)
        lines.push_back(cur);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype buffer = 1 + (data[0] & 0x0F);
    const qint64 step = 1 + (data[0] >> 4);
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto source = [&input, step](std::size_t& pos) {
        return [&input, &pos, step](char* out, qint64 max) {
            const qint64 n = std::min<qint64>({max, step, qint64(input.size() - pos)});
            std::memcpy(out, input.data() + pos, std::size_t(n));
            pos += std::size_t(n);
            return n;
        };
    };
    std::size_t readPos = 0, countPos = 0;
    LineReader reader(source(readPos), buffer);
    const std::vector<std::string> expected = plainSplit(input);
    std::size_t index = 0;
    std::string_view line;
    while (reader.next(line)) {
        if (index >= expected.size() || line != expected[index])
            std::abort();
        std::string_view fields[40];
        const int reached = splitFields(line, fields, 40);
        std::string joined;
        for (int k = 0; k < reached; ++k) {
            if (fields[k].data() == nullptr)
                std::abort();
            joined += (k ? "|" : "") + std::string(fields[k]);
        }
        // With fewer than 40 bars the fields are the whole line again.
        if (reached < 40 && joined != line)
            std::abort();
        std::string text;
        appendAsUtf8(line, text);
        if (isUtf8(line) != (text == line) || !isUtf8(text) || text.size() > 3 * line.size())
            std::abort();
        ++index;
    }
    if (index != expected.size())
        std::abort();
    if (countLines(source(countPos), buffer) != qint64(expected.size()))
        std::abort();
    return 0;
}
