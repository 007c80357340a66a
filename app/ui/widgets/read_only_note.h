#pragma once

#include <QWidget>

// Told where a user who may only read the guide would otherwise look for edit controls.
class ReadOnlyNote : public QWidget {
    Q_OBJECT
public:
    // The source text; the note shows it through tr().
    static constexpr const char* text = QT_TR_NOOP("Your role can read the guide but not change it.");

    explicit ReadOnlyNote(QWidget* parent = nullptr);
};
