/*
 * Shows how many channels are selected and, for those who may change the guide, a button that
 * takes them all to scouting.
 */
#include "ui/channels/multi.h"

#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "state/navigation.h"

using namespace VeltrumLayout;

namespace channels {

Multi::Multi(QStringList ids, Navigation* navigation, bool canChange, QWidget* parent)
    : QWidget(parent)
    , m_headline(new VeltrumLabel(QString(), VeltrumTextRole::headline))
{
    m_headline->setObjectName(u"headline"_qs);
    if (canChange) {
        // Reads m_ids when pressed, so it scouts the selection last given to setIds().
        m_scout = new VeltrumButton(tr("Scout these channels"), [this, navigation] { navigation->goScout(m_ids); });
        m_scout->setObjectName(u"scout"_qs);
    }
    Column{Margins{16}, Spacing{12}, m_headline, Align{m_scout, Qt::AlignLeft}, Stretch{}}.attachTo(this);
    // Also fills the headline, which was created empty.
    setIds(std::move(ids));
}

void Multi::setIds(QStringList ids)
{
    m_ids = std::move(ids);
    m_headline->setText(tr("%1 channels selected").arg(m_ids.size()));
}

}  // namespace channels
