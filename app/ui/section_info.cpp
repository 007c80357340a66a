#include "ui/section_info.h"

const QList<SectionInfo>& sectionInfos()
{
    static const QList<SectionInfo> infos = {
        {Section::channels, QStringLiteral("channels"), QStringLiteral("Channels"), VeltrumIconRole::television},
        {Section::timeline, QStringLiteral("timeline"), QStringLiteral("Timeline"), VeltrumIconRole::calendar},
        {Section::review, QStringLiteral("review"), QStringLiteral("Review"), VeltrumIconRole::checkSeal},
        {Section::sources, QStringLiteral("sources"), QStringLiteral("Sources"), VeltrumIconRole::link},
        {Section::scout, QStringLiteral("scout"), QStringLiteral("Scout"), VeltrumIconRole::compass},
        {Section::import, QStringLiteral("import"), QStringLiteral("Import"), VeltrumIconRole::documentArrow},
        {Section::patterns, QStringLiteral("patterns"), QStringLiteral("Weekly patterns"),
         VeltrumIconRole::circularArrows},
        {Section::audit, QStringLiteral("audit"), QStringLiteral("Audit"), VeltrumIconRole::documentMagnifier},
        {Section::settings, QStringLiteral("settings"), QStringLiteral("Settings"), VeltrumIconRole::gear},
    };
    return infos;
}

const SectionInfo& sectionInfo(Section section)
{
    return sectionInfos().at(int(section));
}
