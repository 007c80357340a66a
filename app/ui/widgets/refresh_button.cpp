/*
 * An icon button that loses its handler while loading and gets it back afterwards.
 */
#include "ui/widgets/refresh_button.h"

RefreshButton::RefreshButton(std::function<void()> onRefresh, QWidget* parent)
    : VeltrumButton(QString(), {}, VeltrumButtonKind::secondary, parent)
    , m_onRefresh(std::move(onRefresh))
{
    setIconRole(VeltrumIconRole::refresh);
    setToolTip(tr("Refresh"));
    setAccessibleName(tr("Refresh"));
    // Installs the handler, since the base class was constructed without one.
    setLoading(false);
}

void RefreshButton::setLoading(bool loading)
{
    setOnPressed(loading ? std::function<void()>() : m_onRefresh);
}
