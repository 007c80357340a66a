#pragma once

#include "kit/veltrum_icon_role.h"

#include <QString>
#include <functional>
#include <optional>

// One row of a pop-up menu. The menu closes before `onSelected` runs.
struct VeltrumMenuItem {
    QString label{};
    std::function<void()> onSelected{};
    std::optional<VeltrumIconRole> icon{};
};
