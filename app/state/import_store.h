#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "api/wire/imports.h"
#include "state/base_store.h"
#include "util/csv_util.h"

// One CSV file on its way into the guide: the local check, the server's preview and the
// commit that stores exactly the previewed bytes; plus the recent import batches.
class ImportStore : public BaseStore {
    Q_OBJECT
public:
    using BaseStore::BaseStore;

    const QString& fileName() const { return m_fileName; }
    const std::optional<QByteArray>& bytes() const { return m_bytes; }
    const std::optional<CsvCheck>& check() const { return m_check; }
    // Shared, so that a screen can list 100,000 rows without copying them.
    const std::shared_ptr<const epg::ImportPreview>& preview() const { return m_preview; }
    bool checking() const { return m_checking; }
    bool committing() const { return m_committing; }
    const std::optional<QString>& previewError() const { return m_previewError; }
    const QList<epg::ImportBatch>& batches() const { return m_batches; }

    bool canCommit() const;

    // Checks the file locally and, when it passes, asks the server for a preview.
    QCoro::Task<> setFile(QString name, QByteArray bytes);
    // Never fails: a failure becomes the preview error.
    QCoro::Task<> runPreview();
    QCoro::Task<epg::ImportBatch> commit();
    QCoro::Task<> reloadBatches(bool quiet = false);
    QCoro::Task<epg::ImportBatch> revert(epg::ImportBatch batch);
    QCoro::Task<QString> templateText();
    void clear();

private:
    QCoro::Task<> fetchBatches();

    // Counts files chosen or cleared, so a preview or commit that answers for a file no
    // longer held leaves the file held now alone.
    quint64 m_fileGeneration = 0;
    QString m_fileName;
    std::optional<QByteArray> m_bytes;
    std::optional<CsvCheck> m_check;
    std::shared_ptr<const epg::ImportPreview> m_preview;
    bool m_checking = false;
    bool m_committing = false;
    std::optional<QString> m_previewError;
    QList<epg::ImportBatch> m_batches;
};
