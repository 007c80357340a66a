/*
 * Wraps a banner in a padded box that starts hidden and is visible exactly while the last call
 * passed a message; errors are reduced to their message and take the same path.
 */
#include "ui/widgets/banner_box.h"

#include "api/api_error.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_layout.h"

using namespace VeltrumLayout;

BannerBox::BannerBox(VeltrumTone tone, QWidget* parent)
    : QWidget(parent)
    , m_banner(new VeltrumBanner(QString(), tone))
{
    Column{Margins{12, 8, 12, 0}, m_banner}.attachTo(this);
    hide();
}

void BannerBox::setMessage(const std::optional<QString>& message)
{
    // Without a message the banner keeps its old text, which the hidden box conceals.
    if (message)
        m_banner->setMessage(*message);
    setVisible(message.has_value());
}

void BannerBox::setError(const std::optional<ApiError>& error)
{
    setMessage(error ? std::optional<QString>(error->message()) : std::nullopt);
}
