// Makes a template database: runs one SQL file into a new SQLite file.
#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s schema.sql out.db\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream sql;
    sql << in.rdbuf();
    // A log or journal left beside an older output would be read into the new file.
    const std::string out = argv[2];
    const auto removeAll = [&out] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            std::remove((out + suffix).c_str());
    };
    removeAll();
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[2], &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s: %s\n", argv[2], sqlite3_errmsg(db));
        return 1;
    }
    // A template is installed read-only and copied, never written: a file in write-ahead-log
    // mode would need its -wal and -shm beside it just to be read, and its copies would start
    // in that mode too. Whatever the schema says, the result uses the rollback journal.
    sql << "\n;PRAGMA journal_mode = DELETE;";
    char* err = nullptr;
    if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[1], err);
        sqlite3_free(err);
        sqlite3_close(db);
        removeAll();
        return 1;
    }
    if (sqlite3_close(db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot close %s\n", argv[2]);
        removeAll();
        return 1;
    }
    return 0;
}
