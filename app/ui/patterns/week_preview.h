#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include "util/pattern_expand.h"

// One day of a pattern's week as the editor shows it.
struct PreviewDay {
    struct Line {
        QString text;  // 06:00 - 07:30  Morning News
        bool oneOff = false;
        friend bool operator==(const Line&, const Line&) = default;
    };
    QString label;  // Mon 9/3
    QList<Line> lines;  // empty: the day shows "nothing"
};

// The seven days from `weekStartWall` (a Manila wall clock) with the expanded items.
QList<PreviewDay> previewDays(const QList<ExpandedItem>& items, const QDateTime& weekStartWall);

// The week preview of the pattern editor: seven rows separated by hairlines, the day in a
// 90 px semibold column, then one line per programme; one-off programmes in the warning
// colour. Painted, so that a keystroke in the editor costs one repaint.
class WeekPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int dayColumnWidth = 90;

    explicit WeekPreview(QWidget* parent = nullptr);

    void setDays(QList<PreviewDay> days);
    const QList<PreviewDay>& days() const { return m_days; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight() const;
    int rowHeight(const PreviewDay& day) const;

    QList<PreviewDay> m_days;
};
