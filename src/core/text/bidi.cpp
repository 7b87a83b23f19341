#include "core/text/bidi.h"

#include <QList>
#include <QStringList>
#include <algorithm>

namespace vandrel {

namespace {

constexpr char16_t kLre = 0x202A, kRle = 0x202B, kPdf = 0x202C, kLro = 0x202D, kRlo = 0x202E;
constexpr char16_t kLri = 0x2066, kRli = 0x2067, kFsi = 0x2068, kPdi = 0x2069;

bool opensEmbedding(char16_t c)
{
    return c == kLre || c == kRle || c == kLro || c == kRlo;
}

bool opensIsolate(char16_t c)
{
    return c == kLri || c == kRli || c == kFsi;
}

// One line with every closing mark matched to an opening one and every opening one closed.
QString balancedLine(const QString& line)
{
    QString out;
    out.reserve(line.size() + 4);
    QList<bool> open; // true for an isolate, false for an embedding or override
    for (const QChar ch : line) {
        const char16_t c = ch.unicode();
        if (opensEmbedding(c) || opensIsolate(c)) {
            open.append(opensIsolate(c));
        } else if (c == kPdf) {
            // Closes an embedding opened since the innermost isolate, nothing else.
            if (open.isEmpty() || open.constLast())
                continue;
            open.removeLast();
        } else if (c == kPdi) {
            if (!open.contains(true))
                continue;
            // Closing an isolate closes the embeddings opened inside it, as the algorithm
            // does; they are written out so that the text says what it does.
            while (!open.constLast()) {
                out += QChar(kPdf);
                open.removeLast();
            }
            open.removeLast();
        }
        out += ch;
    }
    while (!open.isEmpty()) {
        out += QChar(open.constLast() ? kPdi : kPdf);
        open.removeLast();
    }
    return out;
}

// A character that can turn the order of what stands around it: a right-to-left letter or
// number, or a mark of direction.
bool turnsOrder(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

} // namespace

QString isolated(const QString& text)
{
    // Left-to-right text (every call sign, most names) stays as it is: it cannot reorder a
    // left-to-right message, and the message reads the same to every other program.
    const QList<uint> codes = text.toUcs4();
    if (std::none_of(codes.cbegin(), codes.cend(), [](uint c) { return turnsOrder(c); }))
        return text;
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = QChar(kFsi) + balancedLine(line) + QChar(kPdi);
    return lines.join(u'\n');
}

QString boundedBidi(const QString& message)
{
    QStringList lines = message.split(u'\n');
    for (QString& line : lines)
        line = balancedLine(line);
    return lines.join(u'\n');
}

} // namespace vandrel
