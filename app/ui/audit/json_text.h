#pragma once

#include <QPlainTextEdit>

// A JSON text exactly as the server sent it, in the platform's fixed font, selectable and
// copyable. Long lines wrap after a comma where they can, so a one-line detail reads as
// one member per line rather than being cut inside a name; a piece longer than the width
// wraps anywhere. What the user copies is the JSON itself, without the break marks.
class JsonText : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit JsonText(QWidget* parent = nullptr);

    void setJson(const QString& json);
    // The JSON as set (what a copy of everything gives).
    QString json() const { return m_json; }

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    void refreshColours();

    QString m_json;
};
