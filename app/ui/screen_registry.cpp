#include "ui/screen_registry.h"

#include <map>

namespace {
// Registrations run during static initialisation, in any order: the map is made on
// first use.
std::map<Section, ScreenFactory>& registry()
{
    static std::map<Section, ScreenFactory> screens;
    return screens;
}
}  // namespace

void registerScreen(Section section, ScreenFactory factory)
{
    registry()[section] = std::move(factory);
}

ScreenFactory screenFactory(Section section)
{
    const auto it = registry().find(section);
    return it == registry().end() ? ScreenFactory() : it->second;
}
