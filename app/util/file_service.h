#pragma once

#include <optional>

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include "util/picked_file.h"

class QMimeData;

// How screens reach files: the open dialog for a CSV file, the save dialog for text, and
// files dropped onto the window. The application root holds one and hands it to every
// screen, so tests and other platforms can put their own in its place. Every way in
// refuses a file over 4 MiB before reading it.
class FileService {
public:
    virtual ~FileService() = default;

    // The chosen CSV or text file; none when the user cancels. Throws ApiError when the
    // file is too large or cannot be read.
    virtual QCoro::Task<std::optional<PickedFile>> pickCsv() = 0;
    // Writes `text` as UTF-8 where the user chooses; the path written, or none when the
    // user cancels. Throws ApiError when the file cannot be written.
    virtual QCoro::Task<std::optional<QString>> saveText(QString text) = 0;
    // One file dropped onto the window; throws like pickCsv.
    virtual QCoro::Task<PickedFile> readDropped(QUrl item) = 0;
};

// Throws ApiError (invalid argument) naming the file when it is over 4 MiB.
void checkPickedSize(const QString& name, qint64 size);

// The local files of a drop, in order; the rest of a drop is nothing a screen can read.
QList<QUrl> droppedFiles(const QMimeData* data);

// Reads a local file: size first, then the content. Throws ApiError.
PickedFile readLocalFile(const QString& path);
