#pragma once

// Pictures that UI tests render offscreen for review: saved under
// build/ui-screenshots/<area>/, and checked to show more than flat fills.

#include <QDir>
#include <QImage>
#include <QSet>
#include <QString>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Saves `widget` as build/ui-screenshots/<area>/<name>.png after letting it settle;
// returns the path, or an empty string when the file could not be written.
inline QString saveUiPicture(QWidget* widget, const QString& area, const QString& name)
{
    const QString dir = qEnvironmentVariable("TAVREL_BINARY_DIR") + QStringLiteral("/ui-screenshots/") + area;
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    QTest::qWait(50);
    return widget->grab().save(path) ? path : QString();
}

// Whether a picture holds more than `minColours` distinct colours on a 3 px grid: text and
// badges were drawn, not just flat fills.
inline bool showsText(const QImage& picture, int minColours)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    return colours.size() > minColours;
}

}  // namespace testsupport
