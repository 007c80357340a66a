/*
 * Finds a text by its uncut string, width and font number, and cuts and shapes it only on a miss.
 */
#include "ui/timeline/block_text_cache.h"

#include <QFontMetricsF>

QStaticText BlockTextCache::text(const QString& text, int width, const QFont& font)
{
    qsizetype fontIndex = m_fonts.indexOf(font);
    if (fontIndex < 0) {
        m_fonts.append(font);
        fontIndex = m_fonts.size() - 1;
    }
    Key key{text, width, int(fontIndex)};
    const auto found = m_texts.constFind(key);
    if (found != m_texts.constEnd())
        return *found;
    // Emptied before the insert, so the new entry survives. The font list stays, which keeps font
    // numbers stable.
    if (m_texts.size() >= capacity)
        m_texts.clear();
    QStaticText laidOut(QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0, width)));
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
    return *m_texts.insert(std::move(key), laidOut);
}
