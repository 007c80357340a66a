#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class VeltrumLineEdit;

// The search box: magnifier, text, and a clear button that shows while there is text to
// clear. Without a width it fills its parent.
class VeltrumSearchField : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumSearchField(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    void setOnChanged(std::function<void(QString)> onChanged);
    void setFieldWidth(std::optional<int> width);
    VeltrumLineEdit* editor() const { return m_edit; }

    bool clearButtonVisible() const;
    QRect clearButtonRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void clear();

    VeltrumLineEdit* m_edit;
    std::function<void(QString)> m_onChanged;
    std::optional<int> m_width;
};
