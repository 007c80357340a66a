#pragma once

#include <QWidget>

// Told where a user who may only read the guide would otherwise look for edit controls.
class ReadOnlyNote : public QWidget {
    Q_OBJECT
public:
    static inline const QString text = QStringLiteral("Your role can read the guide but not change it.");

    explicit ReadOnlyNote(QWidget* parent = nullptr);
};
