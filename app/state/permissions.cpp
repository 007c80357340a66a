/*
 * Turns the role numbers of a console account into the set that permission checks use, and into
 * text for display.
 */
#include "state/permissions.h"

#include <QStringList>
#include "util/std_string.h"

// The set drops repeated roles; an account without roles gives an empty set, which permits
// nothing.
Permissions Permissions::of(const console::User& user)
{
    QSet<int> roles;
    for (int role : user.roles())
        roles.insert(role);
    return Permissions(std::move(roles));
}

QString roleLabel(int role)
{
    switch (role) {
    case console::ROLE_OWNER:
        return QStringLiteral("Owner");
    case console::ROLE_CATALOGUE:
        return QStringLiteral("Catalogue");
    case console::ROLE_COMMERCIAL:
        return QStringLiteral("Commercial");
    case console::ROLE_ENGINEER:
        return QStringLiteral("Engineer");
    case console::ROLE_VIEWER:
        return QStringLiteral("Viewer");
    case console::ROLE_SCHEDULER:
        return QStringLiteral("Scheduler");
    default:
        return QStringLiteral("Unknown");
    }
}

QString roleFooterName(int role)
{
    // A value this build does not know has no enumerator name; show its number.
    const std::string& name = console::Role_Name(console::Role(role));
    // ROLE_VIEWER loses its first five characters and becomes "viewer"; an unknown 42 stays "42".
    QString text = name.empty() ? QString::number(role) : qstr(name);
    if (text.startsWith(QLatin1String("ROLE_")))
        text = text.mid(5);
    return text.toLower();
}

// Walks the account's own list, not the set, so order and repeats are kept; no roles give an empty
// text.
QString rolesFooterText(const console::User& user)
{
    QStringList names;
    for (int role : user.roles())
        names << roleFooterName(role);
    return names.join(QStringLiteral(", "));
}
