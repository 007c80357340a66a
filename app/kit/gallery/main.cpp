// tavrel-kit-gallery --out DIR: one PNG per kit component and palette, for review.
#include "gallery_pages.h"
#include "kit/veltrum_theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>

namespace {
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Renders every kit component in both palettes to PNG files.");
    parser.addHelpOption();
    QCommandLineOption outOption("out", "Folder for the PNG files.", "DIR");
    QCommandLineOption onlyOption("only", "Render only the pages whose name contains TEXT.", "TEXT");
    parser.addOption(outOption);
    parser.addOption(onlyOption);
    parser.process(app);
    if (!parser.isSet(outOption)) {
        QTextStream(stderr) << "tavrel-kit-gallery: --out DIR is required\n";
        return 2;
    }
    const QString out = parser.value(outOption);
    if (!QDir().mkpath(out)) {
        QTextStream(stderr) << "tavrel-kit-gallery: cannot create " << out << "\n";
        return 1;
    }
    // Keep the pointer off every page, so only the states a page asks for show hover.
    QCursor::setPos(-1000, -1000);
    int written = 0;
    for (const auto brightness : {VeltrumBrightness::light, VeltrumBrightness::dark}) {
        VeltrumTheme::instance()->setForcedBrightness(brightness);
        const QString suffix = brightness == VeltrumBrightness::dark ? "dark" : "light";
        for (const GalleryPage& page : galleryPages()) {
            if (parser.isSet(onlyOption) && !page.name.contains(parser.value(onlyOption)))
                continue;
            QWidget* widget = page.build();
            widget->show();
            widget->activateWindow();
            settle(30);
            // Qt focuses the first Tab stop of a new window; a picture of the normal state
            // should not show a focus ring that nobody asked for.
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            if (page.afterShow) {
                page.afterShow(widget);
                settle(400);  // past every open transition
            }
            const QString file = QDir(out).filePath(page.name + "-" + suffix + ".png");
            if (!widget->grab().save(file)) {
                QTextStream(stderr) << "tavrel-kit-gallery: cannot write " << file << "\n";
                return 1;
            }
            ++written;
            delete widget;
            settle(10);
        }
    }
    QTextStream(stdout) << "wrote " << written << " files to " << out << "\n";
    return 0;
}
