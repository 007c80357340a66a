/*
 * Holds the fixed table that gives a section its id, translated label and icon, and looks a row up
 * by position. The table is built once and then shared by reference, so a label keeps the language
 * it was first translated into.
 */
#include "ui/section_info.h"

#include <QCoreApplication>

const QList<SectionInfo>& sectionInfos()
{
    // Built on first use, once the application and its translators are installed.
    static const QList<SectionInfo> infos = {
        {Section::channels, QStringLiteral("channels"), QCoreApplication::translate("SectionInfo", "Channels"),
         VeltrumIconRole::television},
        {Section::timeline, QStringLiteral("timeline"), QCoreApplication::translate("SectionInfo", "Timeline"),
         VeltrumIconRole::calendar},
        {Section::review, QStringLiteral("review"), QCoreApplication::translate("SectionInfo", "Review"),
         VeltrumIconRole::checkSeal},
        {Section::sources, QStringLiteral("sources"), QCoreApplication::translate("SectionInfo", "Sources"),
         VeltrumIconRole::link},
        {Section::scout, QStringLiteral("scout"), QCoreApplication::translate("SectionInfo", "Scout"),
         VeltrumIconRole::compass},
        {Section::import, QStringLiteral("import"), QCoreApplication::translate("SectionInfo", "Import"),
         VeltrumIconRole::documentArrow},
        {Section::patterns, QStringLiteral("patterns"), QCoreApplication::translate("SectionInfo", "Weekly patterns"),
         VeltrumIconRole::circularArrows},
        {Section::audit, QStringLiteral("audit"), QCoreApplication::translate("SectionInfo", "Audit"),
         VeltrumIconRole::documentMagnifier},
        {Section::settings, QStringLiteral("settings"), QCoreApplication::translate("SectionInfo", "Settings"),
         VeltrumIconRole::gear},
    };
    return infos;
}

// The enum value is used as the index, so the rows above must stay in the order of the Section
// values, counted from 0: a section with value 2 gets the third row, review. A value past the end
// breaks the precondition of QList::at().
const SectionInfo& sectionInfo(Section section)
{
    return sectionInfos().at(int(section));
}
