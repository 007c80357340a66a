#pragma once

#include <functional>

#include "state/section.h"

class QWidget;
struct AppContext;

// Which screen the shell shows for a section. Each screen registers itself from its own
// folder, so the shell does not know the screens:
//
//   static const ScreenRegistration registration(Section::audit,
//       [](const AppContext& context) -> QWidget* { return new AuditScreen(context); });
//
// A section without a registered screen shows an empty state naming it.
using ScreenFactory = std::function<QWidget*(const AppContext&)>;

void registerScreen(Section section, ScreenFactory factory);
// Empty when no screen registered for the section.
ScreenFactory screenFactory(Section section);

struct ScreenRegistration {
    ScreenRegistration(Section section, ScreenFactory factory) { registerScreen(section, std::move(factory)); }
};
