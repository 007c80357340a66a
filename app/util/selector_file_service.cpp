#include "util/selector_file_service.h"

#include <memory>

#include <QFileDialog>
#include <QSaveFile>
#include <qcoro/qcorosignal.h>

#include "api/api_error.h"

namespace {

const QString csvFilter = QStringLiteral("CSV or text files (*.csv *.txt)");

// The dialog has no parent so that nothing but this frame deletes it while it is
// awaited; it is application-modal and placed over the window instead.
std::unique_ptr<QFileDialog> makeDialog(QWidget* window, QFileDialog::AcceptMode mode)
{
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setNameFilter(csvFilter);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (window)
        dialog->move(window->geometry().center() - dialog->rect().center());
    return dialog;
}

// The one chosen path, or none when the dialog was cancelled.
QCoro::Task<std::optional<QString>> choose(QFileDialog* dialog)
{
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    const QStringList files = dialog->selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    co_return files.front();
}

}  // namespace

SelectorFileService::SelectorFileService(QWidget* window)
    : m_window(window)
{
}

QString SelectorFileService::templateFileName()
{
    return QStringLiteral("veltrum-guide-template.csv");
}

QCoro::Task<std::optional<PickedFile>> SelectorFileService::pickCsv()
{
    const auto dialog = makeDialog(m_window, QFileDialog::AcceptOpen);
    dialog->setWindowTitle(QStringLiteral("Choose a CSV file"));
    const auto path = co_await choose(dialog.get());
    if (!path)
        co_return std::nullopt;
    co_return readLocalFile(*path);
}

QCoro::Task<std::optional<QString>> SelectorFileService::saveText(QString text)
{
    const auto dialog = makeDialog(m_window, QFileDialog::AcceptSave);
    dialog->setWindowTitle(QStringLiteral("Save the template"));
    dialog->selectFile(templateFileName());
    const auto path = co_await choose(dialog.get());
    if (!path)
        co_return std::nullopt;
    // Written beside the target and renamed over it, so a failed write leaves any old
    // file as it was.
    QSaveFile file(*path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ApiError(StatusCode::unknown,
                       u"The file \""_qs + *path + u"\" could not be saved ("_qs + file.errorString() + u")."_qs);
    co_return *path;
}

QCoro::Task<PickedFile> SelectorFileService::readDropped(QUrl item)
{
    if (!item.isLocalFile())
        throw ApiError(StatusCode::invalidArgument, QStringLiteral("Only files on this computer can be dropped here."));
    co_return readLocalFile(item.toLocalFile());
}
