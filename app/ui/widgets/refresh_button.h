#pragma once

#include <functional>

#include "kit/veltrum_button.h"

// The icon-only Refresh of a screen's navigation bar. It is disabled while the store loads,
// so a second click does not start a second load of the same list.
class RefreshButton : public VeltrumButton {
    Q_OBJECT
public:
    explicit RefreshButton(std::function<void()> onRefresh, QWidget* parent = nullptr);

    void setLoading(bool loading);

private:
    std::function<void()> m_onRefresh;
};
