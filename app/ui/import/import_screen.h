#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/wire.h"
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
class ImportScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImportScreen(AppContext context, QWidget* parent = nullptr);
    ~ImportScreen() override;

    VeltrumNavBar* navBar() const { return m_navBar; }
    VeltrumButton* templateButton() const { return m_template; }
    // Absent for users who may not change the guide.
    VeltrumButton* chooseButton() const { return m_choose; }
    VeltrumBanner* noteBanner() const { return m_note; }
    VeltrumBanner* dropProblemBanner() const { return m_dropProblem; }
    DropArea* dropArea() const { return m_dropArea; }
    // The local check's problems, one banner each, in order.
    QList<VeltrumBanner*> problemBanners() const;
    QWidget* checkingRow() const { return m_checking; }
    VeltrumBanner* previewErrorBanner() const { return m_previewError; }
    QWidget* previewBox() const { return m_previewBox; }
    VeltrumLabel* previewHeadline() const { return m_previewName; }
    VeltrumBadge* goodBadge() const { return m_good; }
    VeltrumBadge* badBadge() const { return m_bad; }
    VeltrumLabel* digestLabel() const { return m_digest; }
    VeltrumBanner* unknownChannelsBanner() const { return m_unknown; }
    VeltrumSwitch* problemsOnlySwitch() const { return m_onlyProblems; }
    VeltrumButton* discardButton() const { return m_discard; }
    VeltrumButton* commitButton() const { return m_commit; }
    VeltrumLabel* blockedNote() const { return m_blocked; }
    ConfirmBar* confirmBar() const { return m_confirm; }
    VeltrumTable* table() const { return m_table; }
    QWidget* readOnlyNote() const { return m_readOnly; }
    BatchesPane* batchesPane() const { return m_batches; }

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
