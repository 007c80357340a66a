#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// One picture of the gallery: a name (the file's stem) and how to build its content. A
// page that needs the window around it (sheets, dialogs, menus) opens its surface in
// `afterShow`, once the page is on screen.
struct GalleryPage {
    QString name;
    std::function<QWidget*()> build;
    std::function<void(QWidget* page)> afterShow;
};

QList<GalleryPage> galleryPages();
