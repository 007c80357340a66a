#pragma once

#include <functional>
#include <optional>

#include "api/wire/patterns.h"
#include "ui/widgets/card_box.h"

class QWidget;
class VeltrumButton;
class VeltrumLabel;
class VeltrumSwitch;
class VeltrumTextField;

// One exception of a weekly pattern: a date that loses every rule, and either a
// replacement programme or a day off. Switching the replacement off and on again keeps
// what was typed for it. Its parts carry object names: date, replace (the switch),
// remove (shown only with a remove handler), start, duration and title (of the
// replacement), and dayOff (the caption shown instead of them).
class ExceptionCard : public CardBox {
    Q_OBJECT
public:
    ExceptionCard(const QString& date, std::optional<epg::PatternRule> replacement, bool canChange,
                  QWidget* parent = nullptr);

    // Given the trimmed date and the replacement (none for a day off) after every edit.
    void setOnChanged(std::function<void(const QString&, const std::optional<epg::PatternRule>&)> onChanged)
    {
        m_onChanged = std::move(onChanged);
    }
    void setOnRemove(std::function<void()> onRemove);

private:
    void edited();
    void showReplacement(bool shown);

    bool m_canChange;
    // The last replacement built, kept while the switch is off.
    epg::PatternRule m_replacement;
    std::function<void(const QString&, const std::optional<epg::PatternRule>&)> m_onChanged;
    VeltrumTextField* m_date;
    VeltrumSwitch* m_replace;
    VeltrumButton* m_remove;
    QWidget* m_replacementRow;
    VeltrumTextField* m_start;
    VeltrumTextField* m_duration;
    VeltrumTextField* m_title;
    VeltrumLabel* m_dayOff;
};
