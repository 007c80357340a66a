#pragma once

#include <QList>
#include <QString>

#include "kit/veltrum_icon_role.h"
#include "state/section.h"

// How a section appears in the sidebar and the View menu.
struct SectionInfo {
    Section section;
    QString id;  // the Section value's name, also the sidebar item's id
    QString label;
    VeltrumIconRole icon;
};

// The nine sections in sidebar order.
const QList<SectionInfo>& sectionInfos();
const SectionInfo& sectionInfo(Section section);
