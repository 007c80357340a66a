#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/wire/imports.h"
#include "ui/app_context.h"

namespace importrows {
struct Prepared;
}
struct ActionSteps;
class BatchesPane;
class ConfirmBar;
class DropArea;
class ImportStore;
class QMimeData;
class QBoxLayout;
class VeltrumBadge;
class VeltrumBanner;
class VeltrumButton;
class VeltrumLabel;
class VeltrumNavBar;
class VeltrumSwitch;
class VeltrumTable;

// Programmes from a CSV file: choose or drop a file, see the local check and the server's
// preview of every row, commit the previewed bytes as one batch; the batches beside it
// can be reverted. A file can be dropped anywhere on the window while the screen shows.
// Its parts carry object names: navBar, template, choose (only for those who may change
// the guide), note, dropProblem, dropArea, problem (one banner per problem of the local
// check, in order), checking, previewError, preview (the box of the server's preview),
// previewName, good, bad, digest, unknownChannels, onlyProblems, discard and commit (only
// for those who may change the guide), blocked, commitConfirm, table, readOnly and batches.
class ImportScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImportScreen(AppContext context, QWidget* parent = nullptr);
    ~ImportScreen() override;

    // The screen's actions, as its buttons, the commands and drops run them.
    void chooseFile();
    void downloadTemplate();
    void discard();
    void showCommitConfirmation(bool shown);
    void commit();
    // A drop of `data` onto the screen or its window; true when it was taken.
    bool dropped(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool canChange() const;
    bool takesDrops() const;
    void setHighlighted(bool highlighted);
    void setFile(QString name, QByteArray bytes);
    void refresh();
    void refreshProblems(const QStringList& problems);
    // The prepared rows of the store's preview, or none while they are being prepared.
    std::shared_ptr<const importrows::Prepared> shownRows();
    QCoro::Task<> runPrepare(std::shared_ptr<const epg::ImportPreview> preview);
    void refreshTable(const std::shared_ptr<const importrows::Prepared>& rows);
    // Steps of a file action whose failure opens the error dialog under `title`.
    static ActionSteps failureTitled(QString title);
    QCoro::Task<> runChoose();
    QCoro::Task<> runDrop(QUrl item);
    QCoro::Task<> runCommit();
    QCoro::Task<> runTemplate();

    AppContext m_context;
    QPointer<ImportStore> m_store;
    QPointer<QWidget> m_dropWindow;
    bool m_highlighted = false;
    bool m_confirmOpen = false;
    bool m_onlyProblemsOn = false;
    QString m_noteText;
    QString m_dropProblemText;
    QStringList m_shownProblems;
    std::shared_ptr<const importrows::Prepared> m_prepared;
    // The preview whose rows a worker is preparing.
    std::shared_ptr<const epg::ImportPreview> m_preparing;
    // What the table lists now: other rows or another filter refill it.
    std::shared_ptr<const importrows::Prepared> m_tableRows;
    bool m_tableOnlyProblems = false;

    VeltrumNavBar* m_navBar;
    VeltrumButton* m_template;
    VeltrumButton* m_choose = nullptr;
    VeltrumBanner* m_note;
    VeltrumBanner* m_dropProblem;
    DropArea* m_dropArea;
    QBoxLayout* m_problems;
    QWidget* m_checking;
    VeltrumBanner* m_previewError;
    QWidget* m_previewBox;
    VeltrumLabel* m_previewName;
    VeltrumBadge* m_good;
    VeltrumBadge* m_bad;
    VeltrumLabel* m_digest;
    VeltrumBanner* m_unknown;
    VeltrumSwitch* m_onlyProblems;
    VeltrumButton* m_discard = nullptr;
    VeltrumButton* m_commit = nullptr;
    VeltrumLabel* m_blocked;
    ConfirmBar* m_confirm;
    VeltrumTable* m_table;
    QWidget* m_readOnly;
    BatchesPane* m_batches;
};
