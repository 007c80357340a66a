/*
 * Reads local files into memory under the CSV size limit and picks the local files out of a drop.
 * Failures leave as ApiError with the file's name in the message.
 */
#include "util/file_service.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>

#include "api/api_error.h"
#include "util/csv_util.h"

namespace {

QString quoted(const QString& s)
{
    return u'"' + s + u'"';
}

}  // namespace

// A file of exactly the limit, 4194304 bytes, passes.
void checkPickedSize(const QString& name, qint64 size)
{
    if (size > csvSizeLimit)
        throw ApiError(StatusCode::invalidArgument, u"The file "_qs + quoted(name) + u" is larger than 4 MiB."_qs);
}

QList<QUrl> droppedFiles(const QMimeData* data)
{
    QList<QUrl> files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url);
    return files;
}

// A missing file has size 0 here, so it passes the first check and is reported when opening it
// fails.
PickedFile readLocalFile(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    checkPickedSize(name, info.size());
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw ApiError(StatusCode::unknown, u"The file "_qs + quoted(name) + u" could not be read ("_qs
                                                + (info.isDir() ? u"it is a folder"_qs : file.errorString())
                                                + u")."_qs);
    // The file may have grown since its size was checked: never hold more than the limit.
    QByteArray bytes = file.read(csvSizeLimit + 1);
    // read() returns whatever bytes it got, so a failure halfway shows only in error().
    if (file.error() != QFileDevice::NoError)
        throw ApiError(StatusCode::unknown,
                       u"The file "_qs + quoted(name) + u" could not be read ("_qs + file.errorString() + u")."_qs);
    // One byte past the limit was asked for, so a file that grew gives 4194305 bytes and is
    // refused rather than cut short.
    checkPickedSize(name, bytes.size());
    return {name, std::move(bytes)};
}
