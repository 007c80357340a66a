#pragma once

#include <QPointer>
#include <QWidget>

#include "util/file_service.h"

// FileService over the platform's file dialogs (native where the platform has them) and
// the window's drag and drop.
class SelectorFileService : public FileService {
public:
    // Dialogs are centred on `window` when it is still there.
    explicit SelectorFileService(QWidget* window = nullptr);

    QCoro::Task<std::optional<PickedFile>> pickCsv() override;
    QCoro::Task<std::optional<QString>> saveText(QString text) override;
    QCoro::Task<PickedFile> readDropped(QUrl item) override;

    // The name the save dialog suggests.
    static QString templateFileName();

private:
    QPointer<QWidget> m_window;
};
