#pragma once

#include <array>
#include <functional>

#include "api/wire/patterns.h"
#include "ui/widgets/card_box.h"

class VeltrumButton;
class VeltrumLabel;
class VeltrumSelect;
class VeltrumSwitch;
class VeltrumTextField;

// One rule of a weekly pattern: its days, start, duration, titles, synopsis, genre,
// rating and live flag. After every edit it hands a new rule to `onChanged`, built from a
// copy of the last one, so fields it does not show (other languages) survive the edit.
// Its parts carry object names: header, remove (shown only with a remove handler),
// day1 (Monday) to day7 (Sunday), start, duration, title, tagalogTitle, synopsis, genre,
// rating and live.
class RuleCard : public CardBox {
    Q_OBJECT
public:
    RuleCard(epg::PatternRule rule, bool canChange, QWidget* parent = nullptr);

    // The card's 1-based place in the list of rules.
    void setNumber(int number);
    void setOnChanged(std::function<void(const epg::PatternRule&)> onChanged) { m_onChanged = std::move(onChanged); }
    // Without a handler (read-only users) the card has no delete button.
    void setOnRemove(std::function<void()> onRemove);

private:
    void toggleDay(int day);
    void edited();
    void refreshDays();

    epg::PatternRule m_rule;
    bool m_canChange;
    std::function<void(const epg::PatternRule&)> m_onChanged;
    VeltrumLabel* m_header;
    VeltrumButton* m_remove;
    std::array<VeltrumButton*, 7> m_days{};
    VeltrumTextField* m_start;
    VeltrumTextField* m_duration;
    VeltrumTextField* m_title;
    VeltrumTextField* m_titleTl;
    VeltrumTextField* m_synopsis;
    VeltrumSelect* m_genre;
    VeltrumTextField* m_rating;
    VeltrumSwitch* m_live;
};

// Sets `key` of a title or synopsis map to `text` trimmed, or removes it when that is empty.
void setOrErase(google::protobuf::Map<std::string, std::string>& map, const std::string& key, const QString& text);
// A typed number of minutes: the trimmed text as a whole number, else 0.
int typedMinutes(const QString& text);
