/*
 * Takes one CSV file from local check through server preview to commit, and keeps the list of
 * import batches. setFile() checks the bytes and, if they pass, starts runPreview(); commit()
 * needs both the bytes and a preview. Choosing or clearing a file raises the file generation,
 * which a running preview or commit compares after its wait to see whether its file is still the
 * one held. Commit and revert reload the batches quietly.
 */
#include "state/import_store.h"

#include "api/epg_api.h"
#include "util/std_string.h"

bool ImportStore::canCommit() const
{
    return m_preview && m_preview->committable() && !m_committing && !m_checking;
}

QCoro::Task<> ImportStore::setFile(QString name, QByteArray bytes)
{
    QPointer<BaseStore> self(this);
    ++m_fileGeneration;
    m_fileName = std::move(name);
    // The check has to read the bytes before the next line moves them away.
    m_check = checkCsv(bytes);
    m_bytes = std::move(bytes);
    m_preview.reset();
    m_previewError.reset();
    m_checking = false;  // a preview still running was for the previous file
    notifyListeners();
    if (m_check->ok())
        co_await runPreview();
}

QCoro::Task<> ImportStore::runPreview()
{
    if (!m_bytes)
        co_return;
    QPointer<BaseStore> self(this);
    const quint64 generation = m_fileGeneration;
    m_checking = true;
    m_previewError.reset();
    notifyListeners();
    std::shared_ptr<const epg::ImportPreview> preview;
    std::optional<ApiError> failure;
    try {
        QCoro::Task<epg::ImportPreview> previewing = api()->importPreview(m_fileName, *m_bytes);
        epg::ImportPreview answer = co_await std::move(previewing);
        preview = std::make_shared<const epg::ImportPreview>(std::move(answer));
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (!alive(self))
        co_return;
    // Returns without touching `checking`: setFile() or clear() has already reset it, and a
    // preview of the newer file may have set it again.
    if (generation != m_fileGeneration)
        co_return;
    // After a failure this is null, so an earlier preview goes away and canCommit() turns false.
    m_preview = std::move(preview);
    if (failure)
        m_previewError = failure->message();
    m_checking = false;
    notifyListeners();
}

QCoro::Task<epg::ImportBatch> ImportStore::commit()
{
    if (!m_preview || !m_bytes)
        throw ApiError(StatusCode::unknown, QStringLiteral("Nothing to commit."));
    QPointer<BaseStore> self(this);
    const quint64 generation = m_fileGeneration;
    m_committing = true;
    notifyListeners();
    std::exception_ptr failure;
    epg::ImportBatch batch;
    try {
        // The hash from the preview goes along with the bytes, tying the commit to the content
        // that was previewed.
        QCoro::Task<epg::ImportBatch> committing =
            act(api()->importCommit(m_fileName, *m_bytes, qstr(m_preview->sha256())));
        batch = co_await std::move(committing);
        if (alive(self)) {
            // A file chosen while this one was stored stays, with its check and preview.
            if (generation == m_fileGeneration) {
                // Dropping the preview and bytes makes canCommit() false, so the stored file is
                // not offered for commit again.
                m_preview.reset();
                m_bytes.reset();
                m_check.reset();
            }
            // load() keeps its own failure in `error`, so a list that fails to reload does not
            // make a successful commit look failed.
            QCoro::Task<> reloading = reloadBatches(true);
            co_await std::move(reloading);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Success and failure both pass through here, so the committing flag is cleared before the
    // failure is thrown on.
    if (alive(self)) {
        m_committing = false;
        notifyListeners();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return batch;
}

QCoro::Task<> ImportStore::reloadBatches(bool quiet)
{
    return load([this] { return fetchBatches(); }, quiet);
}

QCoro::Task<> ImportStore::fetchBatches()
{
    QPointer<BaseStore> self(this);
    auto batches = co_await api()->listBatches();
    if (alive(self))
        m_batches = std::move(batches);
}

QCoro::Task<epg::ImportBatch> ImportStore::revert(epg::ImportBatch batch)
{
    QPointer<BaseStore> self(this);
    // A failed revert throws here and leaves the batch list as it was.
    auto reverted = co_await act(api()->importRevert(qstr(batch.id()), batch.version()));
    if (alive(self))
        co_await reloadBatches(true);
    co_return reverted;
}

QCoro::Task<QString> ImportStore::templateText()
{
    return act(api()->importTemplate());
}

void ImportStore::clear()
{
    // Makes a running preview drop its answer. A running commit goes on and clears its own
    // `committing` flag, which is why that flag is not reset here.
    ++m_fileGeneration;
    m_fileName.clear();
    m_bytes.reset();
    m_check.reset();
    m_preview.reset();
    m_previewError.reset();
    m_checking = false;
    notifyListeners();
}
