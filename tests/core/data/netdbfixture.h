#pragma once

// A fresh net database in a temporary folder, made from the schema the templates are built
// from. Cursors over it open with the program's own field lists (core/data/fields.h).
#include "core/data/fields.h"
#include "core/data/sqlite.h"
#include "core/data/tablecursor.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace vandrel::test {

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
