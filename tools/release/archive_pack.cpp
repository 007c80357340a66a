/*
 * Walks a folder tree, sorts what it finds and streams it into a ZIP through libarchive. For each
 * path a disk reader fills an entry with the file's metadata, which is then renamed and stripped
 * of its owner before the header is written; only then can the contents follow. The first error
 * ends the run and becomes the returned message, and the smart pointers free the libarchive
 * handles on every way out.
 */
#include "archive_pack.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include <QFile>

namespace fs = std::filesystem;

std::optional<QString> packArchive(const QString& folder, const QString& zip)
{
    const fs::path root = fs::path(QFile::encodeName(folder).toStdString()).lexically_normal();
    // With a trailing slash the path has no filename and its parent is the folder itself, so
    // "/a/X.app/" needs two steps up to reach "/a".
    const fs::path base = root.has_filename() ? root.parent_path() : root.parent_path().parent_path();
    std::error_code ec;
    std::vector<fs::path> paths{root};
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        paths.push_back(it->path());
    if (ec)
        return QStringLiteral("%1 cannot be read (%2).").arg(folder, QString::fromStdString(ec.message()));
    // Directory iteration has no defined order; sorting makes it repeatable and puts a folder
    // before its contents.
    std::sort(paths.begin(), paths.end());

    std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(out.get());
    if (archive_write_open_filename(out.get(), QFile::encodeName(zip).constData()) != ARCHIVE_OK)
        return QString::fromUtf8(archive_error_string(out.get()));
    std::unique_ptr<archive, decltype(&archive_read_free)> disk(archive_read_disk_new(), archive_read_free);
    // Describes a link itself and not its target, so links are stored as links.
    archive_read_disk_set_symlink_physical(disk.get());

    for (const fs::path& path : paths) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        const std::string name = path.lexically_relative(base).generic_string();
        archive_entry_copy_sourcepath(entry.get(), path.c_str());
        if (archive_read_disk_entry_from_file(disk.get(), entry.get(), -1, nullptr) != ARCHIVE_OK)
            return QString::fromUtf8(archive_error_string(disk.get()));
        archive_entry_copy_pathname(entry.get(), name.c_str());
        // Owners mean nothing on the machine that unpacks.
        archive_entry_set_uid(entry.get(), 0);
        archive_entry_set_gid(entry.get(), 0);
        archive_entry_set_uname(entry.get(), nullptr);
        archive_entry_set_gname(entry.get(), nullptr);
        if (archive_write_header(out.get(), entry.get()) != ARCHIVE_OK)
            return QString::fromUtf8(archive_error_string(out.get()));
        if (archive_entry_filetype(entry.get()) == AE_IFREG) {
            std::ifstream in(path, std::ios::binary);
            std::vector<char> buffer(1 << 16);
            // The last short read sets the stream's fail state, but gcount() still reports its
            // bytes, so they are written before the loop ends.
            while (in) {
                in.read(buffer.data(), std::streamsize(buffer.size()));
                const std::streamsize n = in.gcount();
                if (n > 0 && archive_write_data(out.get(), buffer.data(), size_t(n)) != n)
                    return QString::fromUtf8(archive_error_string(out.get()));
            }
            if (in.bad())
                return QStringLiteral("%1 cannot be read.").arg(QString::fromStdString(path.string()));
        }
    }
    // Closing writes the ZIP's central directory; left to the deleter, a failure there would go
    // unnoticed.
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        return QString::fromUtf8(archive_error_string(out.get()));
    return std::nullopt;
}
