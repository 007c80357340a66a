#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// One button of an alert dialog and the value the dialog returns when it is chosen.
template <class T>
struct VeltrumDialogAction {
    QString label{};
    T value{};
    bool isDefault = false;
    bool isDestructive = false;
};

// An alert dialog's button, without its value.
struct VeltrumDialogChoice {
    QString label{};
    bool isDefault = false;
    bool isDestructive = false;
};

// Shows an alert over `context`'s window and completes with the index of the chosen
// button. An alert ignores Escape and clicks beside it; it completes without a value
// only if its window goes away.
QCoro::Task<std::optional<int>> showVeltrumDialogChoice(QWidget* context, QString title, QString message,
                                                        QList<VeltrumDialogChoice> choices);

// The same, completing with the chosen action's value.
template <class T>
QCoro::Task<std::optional<T>> showVeltrumDialog(QWidget* context, QString title, QString message,
                                                QList<VeltrumDialogAction<T>> actions)
{
    QList<VeltrumDialogChoice> choices;
    for (const auto& action : actions)
        choices.append({action.label, action.isDefault, action.isDestructive});
    const std::optional<int> index = co_await showVeltrumDialogChoice(context, title, message, choices);
    if (!index)
        co_return std::nullopt;
    co_return actions.at(*index).value;
}
