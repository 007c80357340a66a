#include "update/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriteArchive = std::unique_ptr<archive, decltype(&archive_write_free)>;

QString entryName(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// The components of a relative path with "." and empty ones dropped; none when the path
// is absolute or has a ".." component.
std::optional<QStringList> safeComponents(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts;
}

// Whether a symbolic link at `entry` (a safe relative path) pointing to `target` stays
// inside the unpacked tree, resolved as the file system will: from the link's folder.
bool linkStaysInside(const QStringList& entry, const QString& target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    QStringList at = entry.mid(0, entry.size() - 1);
    for (const QString& part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            if (at.isEmpty())
                return false;
            at.removeLast();
        } else if (part != QLatin1String(".")) {
            at << part;
        }
    }
    return true;
}

// Links checked one by one can still leave the tree together ("t" → "." and "e" → "t/.."):
// once everything is in place, every link that resolves must resolve inside.
std::optional<QString> linkLeavingTree(const QString& canonicalRoot)
{
    const QString inside = canonicalRoot + QLatin1Char('/');
    QDirIterator it(canonicalRoot, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isSymLink())
            continue;
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty() && resolved != canonicalRoot && !resolved.startsWith(inside))
            return QStringLiteral("the link \"%1\" points outside the update (%2).")
                .arg(info.filePath().mid(inside.size()), info.symLinkTarget());
    }
    return std::nullopt;
}

QString archiveError(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text).section(QLatin1Char('\n'), 0, 0).trimmed() : QStringLiteral("unknown error");
}

}  // namespace

std::optional<QString> unpackArchive(const QString& archivePath, const QString& directory)
{
    ReadArchive in(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(in.get());
    if (archive_read_open_filename(in.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        return archiveError(in.get());

    WriteArchive out(archive_write_disk_new(), archive_write_free);
    // libarchive's own guards stay on as a second line: no writing through links, no "..".
    // Owners are never restored, so neither are set-id bits. Entries are written under the
    // folder's canonical path, which has no link for the link guard to trip over.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM
                                                  | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    if (canonical.isEmpty())
        return QStringLiteral("the folder %1 does not exist.").arg(directory);
    const QString root = canonical + QLatin1Char('/');

    archive_entry* entry = nullptr;
    while (true) {
        const int next = archive_read_next_header(in.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        if (next < ARCHIVE_WARN)
            return archiveError(in.get());

        const QString name = entryName(archive_entry_pathname_utf8(entry));
        const std::optional<QStringList> parts = safeComponents(name);
        if (!parts || parts->isEmpty())
            return QStringLiteral("the entry \"%1\" would land outside the update folder.").arg(name);

        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            const QString target = entryName(archive_entry_symlink_utf8(entry));
            if (!linkStaysInside(*parts, target))
                return QStringLiteral("the link \"%1\" points outside the update (%2).").arg(name, target);
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return QStringLiteral("the entry \"%1\" is not a file, folder or link.").arg(name);
        }
        if (const char* hardlink = archive_entry_hardlink_utf8(entry)) {
            const QString target = entryName(hardlink);
            const std::optional<QStringList> targetParts = safeComponents(target);
            if (!targetParts || targetParts->isEmpty())
                return QStringLiteral("the link \"%1\" points outside the update (%2).").arg(name, target);
            archive_entry_copy_hardlink(entry,
                                        QFile::encodeName(root + targetParts->join(QLatin1Char('/'))).constData());
        }
        archive_entry_copy_pathname(entry, QFile::encodeName(root + parts->join(QLatin1Char('/'))).constData());

        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
            return archiveError(out.get());
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read = ARCHIVE_OK;
        while ((read = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_WARN)
                return archiveError(out.get());
        }
        if (read != ARCHIVE_EOF)
            return archiveError(in.get());
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
            return archiveError(out.get());
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        return archiveError(out.get());
    return linkLeavingTree(canonical);
}
