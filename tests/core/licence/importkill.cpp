// Runs one licence import and dies by SIGKILL just before its n-th change to a file (a write,
// a truncation, a sync or a deletion), or once the import is over when it made fewer, so that
// a test can kill an import at every stage of it, the commit included. With n = 0 it runs to
// the end and prints how many changes it made.
// Usage: importkill <home> <service dir> <full|weekly> <n>
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/licence/licenceimport.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

// The default VFS, to which the work is handed on. It must be set before any file is opened
// through g_vfs.
sqlite3_vfs* g_real = nullptr;
// SQLite keeps pointers to this and to g_methods for as long as the VFS is registered and files
// are open, hence static storage.
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
long g_killAt = 0;
// One count for all files opened through the VFS, so a database and its journal share a single
// sequence.
long g_changes = 0;

// Called before the change is passed on: with g_killAt at 3, two changes reach the files and the
// third does not. Counting starts at 1, so 0 never matches. SIGKILL can't be caught, so no
// destructor or rollback runs.
void change()
{
    if (++g_changes == g_killAt)
        std::raise(SIGKILL);
}

// Our file, with the real one right behind it in the same allocation.
struct File
{
    // Must come first: SQLite knows only a sqlite3_file pointer, which is cast back to File.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

// Only the real file is closed; the memory of both belongs to SQLite, which allocated it. Methods
// that don't call change() hand the call on uncounted.
int xClose(sqlite3_file* f)
{
    return real(f)->pMethods->xClose(real(f));
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off)
{
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off)
{
    change();
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    change();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    change();
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
// SQLite writes to the memory mapped here directly, so those writes don't pass through xWrite and
// are not counted.
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** p)
{
    return real(f)->pMethods->xFetch(real(f), off, n, p);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p)
{
    return real(f)->pMethods->xUnfetch(real(f), off, p);
}

// Opens the real file in the space behind ours. SQLite calls xClose whenever pMethods is set, even
// after a failed open, so ours is set exactly when the real one is.
int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // The real VFS gets its own pointer, not ours, since it may look up its private data through
    // it.
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    file->base.pMethods = file->real->pMethods ? &g_methods : nullptr;
    return rc;
}

// Counted because with a rollback journal that is deleted, this deletion is the moment of commit.
int xDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    change();
    return g_real->xDelete(g_real, name, syncDir);
}

void installKillingVfs()
{
    // Must be looked up before ours is registered as the default; afterwards the search would
    // return g_vfs, and each call would forward to itself.
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = "importkill";
    // SQLite allocates this many bytes per open file, which must hold our part and the real one
    // after it.
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    // The members are given by position, in SQLite's order. Version 3 promises the shared memory
    // and xFetch methods, so the real file must have them too.
    g_methods = sqlite3_io_methods{3,
                                   xClose,
                                   xRead,
                                   xWrite,
                                   xTruncate,
                                   xSync,
                                   xFileSize,
                                   xLock,
                                   xUnlock,
                                   xCheckReservedLock,
                                   xFileControl,
                                   xSectorSize,
                                   xDeviceCharacteristics,
                                   xShmMap,
                                   xShmLock,
                                   xShmBarrier,
                                   xShmUnmap,
                                   xFetch,
                                   xUnfetch};
    // The 1 makes it the default for connections opened from now on; those already open keep the
    // VFS they have.
    sqlite3_vfs_register(&g_vfs, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: importkill <home> <service dir> <full|weekly> <n>\n");
        return 2;
    }
    using namespace vandrel;
    const AppPaths paths = AppPaths::compute(test::templateDir(), QString::fromLocal8Bit(argv[1]));
    // Anything other than "full" counts as weekly.
    const bool full = std::strcmp(argv[3], "full") == 0;
    // Text that isn't a number gives 0, which means a run to the end.
    g_killAt = std::atol(argv[4]);
    try {
        SystemClock clock;
        data::DataModule dm(paths, clock);
        // Done before the VFS is installed, so that changes made while opening the databases don't
        // shift the numbering.
        dm.openDatabases();
        // The import opens the licence database again, on the counting files.
        installKillingVfs();
        licence::importLicences(dm, QString::fromLocal8Bit(argv[2]),
                                {licence::Service::Ham,
                                 full ? RunState::UpdateKind::Full : RunState::UpdateKind::Weekly,
                                 {}});
    } catch (const Error& e) {
        std::fprintf(stderr, "importkill: %s\n", qPrintable(e.text()));
        return 1;
    }
    // A run with n above 0 thus ends by the signal even when the import made fewer changes. Only
    // an error caught above, or wrong usage, ends it with an exit code.
    if (g_killAt > 0)
        std::raise(SIGKILL);
    // The count tells a test which values of n fall inside the import: 1 up to this number.
    std::printf("%ld\n", g_changes);
    return 0;
}
