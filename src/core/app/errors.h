#pragma once

#include <QString>
#include <stdexcept>

namespace vandrel {

// A failure no handler expects (I/O, database, conversion). It ends the handler that raised
// it; the application shows its text in an error box and the window stays open. Expected
// outcomes (not found, duplicate, cancelled) are ordinary return values, never exceptions.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

// A file or directory operation failed; the text names the path and the system's reason.
class IoError : public Error
{
public:
    using Error::Error;
};

// SQLite refused an operation; the text names the database file where one is involved.
class DbError : public Error
{
public:
    using Error::Error;
};

// A text that should hold a number does not ("'abc' is an invalid integer").
class ConvertError : public Error
{
public:
    using Error::Error;
};

} // namespace vandrel
