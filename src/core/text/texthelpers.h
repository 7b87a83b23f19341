#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

namespace vandrel {

// Lower-cases the ASCII letters, then upper-cases the first character and every ASCII
// letter that follows a separator (space and ASCII punctuation). "mary-jo o'neil" gives
// "Mary-Jo O'Neil"; letters outside ASCII are left as they are. A word (the text between
// separators) that holds a digit after a letter is a call sign and is upper-cased whole
// ("k0pat net" gives "K0PAT Net", while "4th" and "7pm" stay); so are II, III and IV.
QString propercase(const QString& text);

// a-z made A-Z; everything else unchanged.
QString uppercase(const QString& text);

QString inttotext(qint64 value);

// Empty text gives 0; text that is no integer throws ConvertError ("'x' is an invalid integer").
qint64 texttoint(const QString& text);

// Returns the part of line before the first delimiter and leaves line holding what follows
// it; that remainder is also stored in *lastremainder when given. A line without the
// delimiter is returned whole, line becomes empty and *lastremainder is left unchanged.
QString nextfield(QString& line, QChar delimiter, QString* lastremainder = nullptr);

// 1-based position of the last occurrence of pattern in text, 0 if there is none.
int lastpos(QChar pattern, const QString& text);

// A session identifier made from a clock reading: the decimal digits of month, day, hour,
// minute, second and millisecond joined, read as one number and written in upper-case
// hexadecimal without leading zeros. 3 July 19:05:09.045 gives "45CE1A9".
QString newsessionid(const QDateTime& now);

} // namespace vandrel
