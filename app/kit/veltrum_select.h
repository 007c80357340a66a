#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <utility>

// A drop-down select: shows the current option's label (or the placeholder) and opens the
// kit's pop-up menu under itself. Without a handler it is disabled and does not open.
// Tab reaches it; Space, Return or Down opens the menu, and a typed letter picks the next
// option that starts with it without opening.
class VeltrumSelect : public QWidget {
    Q_OBJECT
public:
    using Options = QList<std::pair<QVariant, QString>>;  // value → label, in menu order

    explicit VeltrumSelect(int width, QWidget* parent = nullptr);

    void setOptions(Options options);
    void setValue(QVariant value);
    QVariant value() const { return m_value; }
    void setOnChanged(std::function<void(QVariant)> onChanged);
    void setPlaceholder(const QString& placeholder);

    // Opens the menu of options under the box (a click, Space or Return does this).
    void open();
    // What the box shows: the current option's label, else the placeholder.
    QString shownText() const;
    bool showsPlaceholder() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int currentIndex() const;

    Options m_options;
    QVariant m_value;
    std::function<void(QVariant)> m_onChanged;
    QString m_placeholder = tr("Choose");
    int m_width;
};
