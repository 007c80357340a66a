#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

struct VeltrumPalette;

// One programme of a diff: its sign ("+", "~" or "-"), its time, its title and, for a
// changed programme, what changed.
struct ProgrammeLine {
    QString sign;
    QString time;
    QString title;
    QString description;
};

// The programme lines of one diff section, painted: a diff may hold thousands of lines, so
// only those in the exposed area are drawn, and line heights are laid out once per width.
//
//   ┌18─┬150──────────────────────┬────────────────────────────────────────┐
//   │ + │ 2026-11-18 06:00 - 07:00 │ Title (body, one line, elided)         │ 3 px padding
//   │   │                          │ what changed (caption, wrapped)        │ above and below
//   └───┴──────────────────────────┴────────────────────────────────────────┘
class ProgrammeLines : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSignWidth = 18;
    static constexpr int kTimeWidth = 150;
    static constexpr int kPadding = 3;

    explicit ProgrammeLines(std::function<QColor(const VeltrumPalette&)> signColour, QWidget* parent = nullptr);

    void setLines(QList<ProgrammeLine> lines);
    const QList<ProgrammeLine>& lines() const { return m_lines; }
    // Where line `index` sits, at the current width.
    QRect lineRect(int index) const;
    // How many lines the last paint drew.
    int paintedLineCount() const { return m_painted; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The tops of the lines, and the total height after them, for one width.
    struct Layout {
        int width = -1;
        QList<int> tops;
        int height = 0;
    };
    const Layout& layoutFor(int width) const;
    int lineAt(int y) const;
    int titleHeight() const;

    std::function<QColor(const VeltrumPalette&)> m_signColour;
    QList<ProgrammeLine> m_lines;
    // Each description's width on one line, measured once: at any width only the longer
    // ones need a wrapped layout.
    mutable QList<int> m_descriptionWidths;
    // Layouts go by width, and a layout pass asks for two (with and without a scroll bar).
    mutable Layout m_layouts[2];
    mutable int m_newest = 0;
    int m_painted = 0;
};
