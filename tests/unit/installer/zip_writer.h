#pragma once

// writeZip(path, entries): a ZIP archive with exactly these entries, names and all, so
// tests can build the archives a hostile update server would send.

#include <archive.h>
#include <archive_entry.h>

#include <QByteArray>
#include <QFile>
#include <QList>

namespace testsupport {

struct ZipEntry {
    enum Kind { file, folder, link };
    QByteArray name;
    Kind kind = file;
    QByteArray data;  // a file's bytes, or a link's target
    int mode = 0644;
};

inline bool writeZip(const QString& path, const QList<ZipEntry>& entries)
{
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    bool ok = archive_write_open_filename(zip, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const ZipEntry& e : entries) {
        if (!ok)
            break;
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.constData());
        switch (e.kind) {
        case ZipEntry::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.data.size());
            break;
        case ZipEntry::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case ZipEntry::link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.data.constData());
            break;
        }
        archive_entry_set_perm(entry, e.kind == ZipEntry::folder ? 0755 : e.mode);
        ok = archive_write_header(zip, entry) == ARCHIVE_OK;
        if (ok && e.kind == ZipEntry::file)
            ok = archive_write_data(zip, e.data.constData(), size_t(e.data.size())) == e.data.size();
        archive_entry_free(entry);
    }
    ok = archive_write_close(zip) == ARCHIVE_OK && ok;
    archive_write_free(zip);
    return ok;
}

}  // namespace testsupport
