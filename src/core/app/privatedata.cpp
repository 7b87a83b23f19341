#include "core/app/privatedata.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace vandrel {

namespace fs = std::filesystem;

QString makeDataDirPrivate(const QString& dataDir)
{
    const fs::path dir(QFile::encodeName(dataDir).toStdString());
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        // The folders above (~/.config on a new account) get the ordinary modes; the data
        // directory is made closed, so that it is never open for a moment.
        fs::create_directories(dir.parent_path(), ec);
        if (::mkdir(dir.c_str(), 0700) != 0 && !fs::is_directory(dir, ec))
            return QStringLiteral("Unable to create the data directory %1: %2")
                .arg(dataDir, QString::fromLocal8Bit(std::strerror(errno)));
    }
    constexpr auto ownerOnlyDir = fs::perms::owner_all;
    constexpr auto ownerOnlyFile = fs::perms::owner_read | fs::perms::owner_write;
    // A file system without modes (a FAT stick) or another user's folder refuses: the program
    // still runs there, as it did before.
    fs::permissions(dir, ownerOnlyDir, ec);
    ec.clear();

    // symlink_status: a link is neither followed nor changed.
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code entryError;
        const fs::file_status status = it->symlink_status(entryError);
        if (entryError)
            continue;
        if (fs::is_directory(status))
            fs::permissions(it->path(), ownerOnlyDir, entryError);
        else if (fs::is_regular_file(status))
            fs::permissions(it->path(), ownerOnlyFile, entryError);
    }
    return {};
}

void keepNewFilesPrivate()
{
    const mode_t before = ::umask(0077);
    ::umask(before | 0077);
}

} // namespace vandrel
