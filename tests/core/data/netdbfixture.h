#pragma once

// A fresh net database in a temporary folder, made from the schema the templates are built
// from, and the field lists of its tables as the program declares them.
#include "core/data/sqlite.h"
#include "core/data/tablecursor.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace vandrel::test {

inline data::FieldDef textField(const char* name, int length, bool required = false,
                                const char* caption = "")
{
    return {QString::fromLatin1(name), data::FieldType::Text, length, required,
            QString::fromLatin1(caption)};
}

inline data::FieldDef flagField(const char* name)
{
    return {QString::fromLatin1(name), data::FieldType::Boolean, 0, false, {}};
}

inline data::FieldDef stampField(const char* name, bool required = false)
{
    return {QString::fromLatin1(name), data::FieldType::DateTime, 0, required, {}};
}

inline QList<data::FieldDef> memberFields()
{
    return {textField("callsign", 15, true, "Callsign"),
            textField("Name", 50),
            textField("location", 50),
            flagField("current"),
            textField("phone", 12),
            textField("handle", 50),
            stampField("mod"),
            flagField("arrl")};
}

inline QList<data::FieldDef> sessionFields()
{
    return {textField("session", 20, true),
            textField("date", 10),
            textField("stime", 8),
            textField("etime", 8),
            textField("control", 50),
            textField("netname", 100),
            stampField("mod"),
            textField("servtyp", 5)};
}

inline QList<data::FieldDef> checkinFields()
{
    return {textField("callsign", 15, true, "Callsign"),
            textField("name", 50),
            textField("location", 50),
            textField("date", 10, true),
            flagField("member"),
            textField("session", 20, true),
            flagField("chkonly"),
            flagField("traffic"),
            stampField("seq", true)};
}

inline QDateTime at(const char* text)
{
    return data::dateTimeFromText(QString::fromLatin1(text));
}

class NetDb
{
public:
    NetDb()
    {
        path = dir.filePath(QStringLiteral("net.db"));
        QFile schema(QStringLiteral(VANDREL_NET_SCHEMA));
        if (!schema.open(QIODevice::ReadOnly))
            qFatal("cannot read the schema %s", VANDREL_NET_SCHEMA);
        conn.open(path);
        conn.exec(QString::fromUtf8(schema.readAll()));
    }

    // Runs one statement with bound values on the fixture's connection.
    void run(const QString& sql, const QVariantList& args = {})
    {
        data::Statement st = conn.prepare(sql);
        st.bindAll(args);
        st.run();
    }

    // What another program opening the file sees: a connection of its own.
    QVariant read(const QString& sql, const QVariantList& args = {}) const
    {
        data::Connection other;
        other.open(path);
        return other.scalar(sql, args);
    }

    QTemporaryDir dir;
    QString path;
    data::Connection conn;
};

} // namespace vandrel::test
