#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QPlainTextEdit;
class VeltrumLineEdit;

// The text box. One line (QLineEdit) unless maxLines > 1 and it is not obscured; several
// lines grow from minLines to maxLines and then scroll. The field holds the text (the
// screen reads and sets it), reports user edits through onChanged and Return through
// onSubmitted (one-line fields only). Disabled through QWidget::setEnabled.
class VeltrumTextField : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumTextField(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    // What a screen reader calls the field (its form label); the placeholder until set.
    void setFieldName(const QString& name);
    void setObscure(bool obscure);
    void setMaxLines(int maxLines);
    void setMinLines(int minLines);
    void setTextAlign(Qt::Alignment align);
    void setAutofocus(bool autofocus);
    void setOnChanged(std::function<void(QString)> onChanged);
    void setOnSubmitted(std::function<void(QString)> onSubmitted);

    // Lines the field shows: 1 when obscured, whatever maxLines says.
    int effectiveMaxLines() const;
    bool isMultiLine() const { return effectiveMaxLines() > 1; }
    QWidget* editor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildEditor();
    void refreshColours();
    void fitLines();
    int shownLines() const;

    VeltrumLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    QString m_placeholder;
    QString m_fieldName;
    bool m_obscure = false;
    int m_maxLines = 1;
    int m_minLines = 1;
    Qt::Alignment m_align = Qt::AlignLeft;
    bool m_autofocus = false;
    bool m_settingText = false;
    std::function<void(QString)> m_onChanged;
    std::function<void(QString)> m_onSubmitted;
};
