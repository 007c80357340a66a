#pragma once

// A FileService for store and screen tests: answers from queues instead of dialogs and
// applies the same 4 MiB rule as the real one.

#include <QHash>
#include <QStringList>

#include "api/api_error.h"
#include "util/file_service.h"

class FakeFileService : public FileService {
public:
    // The answers of the next pickCsv calls, in order: a file, or none for a cancel.
    // When the queue is empty the dialog counts as cancelled.
    QList<std::optional<PickedFile>> picks;
    // Where saveText writes; none answers as a cancelled dialog.
    std::optional<QString> savePath = QStringLiteral("/tmp/veltrum-guide-template.csv");
    // The texts given to saveText, also those of cancelled calls.
    QStringList saved;
    // What a dropped item holds; an item not listed cannot be read.
    QHash<QUrl, PickedFile> drops;

    QCoro::Task<std::optional<PickedFile>> pickCsv() override
    {
        if (picks.isEmpty())
            co_return std::nullopt;
        std::optional<PickedFile> next = picks.takeFirst();
        if (next)
            checkPickedSize(next->name, next->bytes.size());
        co_return next;
    }

    QCoro::Task<std::optional<QString>> saveText(QString text) override
    {
        saved.append(text);
        co_return savePath;
    }

    QCoro::Task<PickedFile> readDropped(QUrl item) override
    {
        const auto found = drops.constFind(item);
        if (found == drops.constEnd())
            throw ApiError(StatusCode::unknown,
                           u"The file \""_qs + item.fileName() + u"\" could not be read (No such file)."_qs);
        checkPickedSize(found->name, found->bytes.size());
        co_return *found;
    }
};
