#include "core/text/texthelpers.h"

#include "core/app/errors.h"

#include <limits>

namespace vandrel {

namespace {

bool isAsciiLower(char16_t c)
{
    return c >= u'a' && c <= u'z';
}

bool isAsciiUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

// Space and the ASCII punctuation; digits, letters, control characters, DEL and everything
// beyond ASCII are not.
bool isSeparator(char16_t c)
{
    return (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
           (c >= 123 && c <= 126);
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A word kept in capitals: a call sign or the Roman numeral of a name's generation. A call
// sign holds a digit after a letter (K0PAT, WRXZ123, 2E0ABC); a number with its unit or
// ending (7pm, 4th, 70cm) has its letters only after the digits, and is no call sign.
bool staysUpper(QStringView word)
{
    for (const char* numeral : {"ii", "iii", "iv"})
        if (word.compare(QLatin1String(numeral), Qt::CaseInsensitive) == 0)
            return true;
    bool letter = false;
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (isAsciiDigit(u) && letter)
            return true;
        letter = letter || isAsciiLower(u) || isAsciiUpper(u);
    }
    return false;
}

} // namespace

QString propercase(const QString& text)
{
    QString out = text;
    char16_t before = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        char16_t c = out.at(i).unicode();
        const bool capital = i == 0 || isSeparator(before);
        if (capital && isAsciiLower(c))
            c = c - u'a' + u'A';
        else if (!capital && isAsciiUpper(c))
            c = c - u'A' + u'a';
        before = out.at(i).unicode();
        out[i] = QChar(c);
    }
    // Words are the runs between separators.
    for (qsizetype start = 0; start < out.size();) {
        qsizetype end = start;
        while (end < out.size() && !isSeparator(out.at(end).unicode()))
            ++end;
        if (end > start && staysUpper(QStringView(out).mid(start, end - start)))
            for (qsizetype i = start; i < end; ++i)
                if (isAsciiLower(out.at(i).unicode()))
                    out[i] = QChar(out.at(i).unicode() - u'a' + u'A');
        start = end + 1;
    }
    return out;
}

QString uppercase(const QString& text)
{
    QString out = text;
    for (QChar& ch : out) {
        if (isAsciiLower(ch.unicode()))
            ch = QChar(ch.unicode() - u'a' + u'A');
    }
    return out;
}

QString inttotext(qint64 value)
{
    return QString::number(value);
}

qint64 texttoint(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const auto invalid = [&text] {
        return ConvertError(QStringLiteral("'%1' is an invalid integer").arg(text));
    };

    qsizetype i = 0;
    const bool negative = text.at(0) == u'-';
    if (negative || text.at(0) == u'+')
        ++i;
    // A sign with no digits after it is refused.
    if (i == text.size())
        throw invalid();

    // Accumulate towards the sign so that the most negative value fits as well.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            throw invalid();
        const int digit = c - u'0';
        if (negative) {
            // Tests before multiplying, since signed overflow is undefined. At -922337203685477580
            // a next digit of 8 still fits and gives the lowest value, while 9 makes the limit
            // -922337203685477579 and throws. The positive branch mirrors this, with 7 as the last
            // digit that fits.
            if (value < (lowest + digit) / 10)
                throw invalid();
            value = value * 10 - digit;
        } else {
            if (value > (highest - digit) / 10)
                throw invalid();
            value = value * 10 + digit;
        }
    }
    return value;
}

QString nextfield(QString& line, QChar delimiter, QString* lastremainder)
{
    const qsizetype at = line.indexOf(delimiter);
    // The swap hands over the text and empties line in one step. "a" and "a," both return "a" and
    // leave line empty, so an empty line does not tell whether a delimiter ended the field.
    if (at < 0) {
        QString whole;
        whole.swap(line);
        return whole;
    }
    QString field = line.left(at);
    line.remove(0, at + 1);
    if (lastremainder)
        *lastremainder = line;
    return field;
}

int lastpos(QChar pattern, const QString& text)
{
    // lastIndexOf gives -1 for no match, which the added 1 turns into 0; "a/b/c" with "/" gives 4.
    return static_cast<int>(text.lastIndexOf(pattern)) + 1;
}

QString newsessionid(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // The parts are not zero-padded: 3 July 19:05:09.045 joins to 73195945. Different times can
    // therefore give the same digits, and a caller that needs a unique identifier has to check for
    // that itself.
    const QString digits = QString::number(d.month()) + QString::number(d.day()) +
                           QString::number(t.hour()) + QString::number(t.minute()) +
                           QString::number(t.second()) + QString::number(t.msec());
    // At most 13 digits (12 31 23 59 59 999): well inside 64 bits.
    const quint64 number = digits.toULongLong();
    return QString::number(number, 16).toUpper();
}

} // namespace vandrel
