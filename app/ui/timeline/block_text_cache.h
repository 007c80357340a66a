#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QStaticText>
#include <QString>

// Block titles and time lines, cut to a width and laid out, kept for all the day columns
// of one grid. A week shows the same programmes day after day, and copies of a QStaticText
// share one layout, so a title is shaped once per width and font instead of once per block.
class BlockTextCache {
public:
    // `text` cut with an ellipsis to `width` in `font`, to be drawn in that font.
    QStaticText text(const QString& text, int width, const QFont& font);

    int size() const { return int(m_texts.size()); }

    // More than this many texts and the cache starts again; a repaint lays out what it needs.
    static constexpr int capacity = 8192;

private:
    struct Key {
        QString text;
        int width;
        int font;  // index in m_fonts
        bool operator==(const Key& o) const { return width == o.width && font == o.font && text == o.text; }
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.text, key.width, key.font); }

    QList<QFont> m_fonts;
    QHash<Key, QStaticText> m_texts;
};
