#include "ui/channels/multi.h"

#include <QVBoxLayout>

#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "state/navigation.h"

namespace channels {

Multi::Multi(QStringList ids, Navigation* navigation, bool canChange, QWidget* parent)
    : QWidget(parent)
    , m_headline(new VeltrumLabel(QString(), VeltrumTextRole::headline))
{
    m_headline->setObjectName(u"headline"_qs);
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(m_headline);
    if (canChange) {
        m_scout = new VeltrumButton(tr("Scout these channels"), [this, navigation] { navigation->goScout(m_ids); });
        m_scout->setObjectName(u"scout"_qs);
        column->addWidget(m_scout, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    setIds(std::move(ids));
}

void Multi::setIds(QStringList ids)
{
    m_ids = std::move(ids);
    m_headline->setText(tr("%1 channels selected").arg(m_ids.size()));
}

}  // namespace channels
