#pragma once

// The shell over the fake server, signed in and on a section, with two channels, a file
// service whose dialogs the test answers, and helpers for the weekly patterns and import
// tests.

#include <deque>

#include <QTest>
#include <QVBoxLayout>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_text_field.h"
#include "state/navigation.h"
#include "ui/login_screen.h"
#include "ui/root.h"
#include "ui/shell.h"
#include "ui/shell/shell_harness.h"
#include "util/selector_file_service.h"

// Drops are read from real files as the window's service reads them; the open and save
// dialogs answer what the test queued instead of opening.
class ScriptedFileService : public SelectorFileService {
public:
    std::deque<std::optional<PickedFile>> picks;
    std::optional<QString> savePath = QStringLiteral("/tmp/veltrum-guide-template.csv");
    QStringList saved;

    QCoro::Task<std::optional<PickedFile>> pickCsv() override
    {
        std::optional<PickedFile> next;
        if (!picks.empty()) {
            next = std::move(picks.front());
            picks.pop_front();
        }
        co_return next;
    }
    QCoro::Task<std::optional<QString>> saveText(QString text) override
    {
        saved.append(text);
        co_return savePath;
    }
};

inline epg::ChannelHealth harnessChannel(const char* id, const char* name)
{
    epg::ChannelHealth c;
    c.set_id(id);
    c.set_name(name);
    return c;
}

struct SectionHarness : ShellHarness {
    std::shared_ptr<ScriptedFileService> fileService = std::make_shared<ScriptedFileService>();
    // Answers the section's own calls; those it leaves alone wait.
    std::function<bool(FakeCall&)> calls;

    explicit SectionHarness(QList<console::Role> roles = {console::ROLE_SCHEDULER})
    {
        user = makeUser(QStringLiteral("ana"), roles);
        files = fileService;
        extra = [this](FakeCall& call) {
            if (call.name == QLatin1String("listChannels")) {
                call.resolve(QList<epg::ChannelHealth>{harnessChannel("tv1", "TV One"), harnessChannel("tv2", "")});
                return true;
            }
            return calls && calls(call);
        };
        start();
        QVERIFY(spinUntil([&] { return qobject_cast<LoginScreen*>(app->root()->current()) != nullptr; }));
        auto login = qobject_cast<LoginScreen*>(app->root()->current());
        login->findChild<VeltrumTextField*>(u"username"_qs)->setText(QStringLiteral("ana"));
        login->findChild<VeltrumTextField*>(u"password"_qs)->setText(QStringLiteral("secret"));
        login->submit();
        QVERIFY(spinUntil([&] { return qobject_cast<Shell*>(app->root()->current()) != nullptr; }));
        QVERIFY(spinUntil([&] { return api() && api()->lastStream(); }));
        epg::ChangeEvent ready;
        ready.set_kind(epg::CHANGE_EVENT_KIND_READY);
        emit api()->lastStream()->received(ready);
    }

    template <typename Screen>
    Screen* show(Section section, std::optional<QString> channelId = std::nullopt)
    {
        app->context().navigation->go(section, channelId);
        Screen* screen = nullptr;
        spinUntil([&] {
            auto shell = qobject_cast<Shell*>(app->root()->current());
            screen = shell ? qobject_cast<Screen*>(shell->screen()) : nullptr;
            return screen != nullptr;
        });
        return screen;
    }

    std::shared_ptr<FakeCall> waitFor(const QString& name) const
    {
        std::shared_ptr<FakeCall> call;
        spinUntil([&] { return (call = api()->next(name)) != nullptr; });
        return call;
    }

    // Clicks `label` in the dialog on top once it has opened; false when there is none.
    bool answerDialog(const QString& label) const
    {
        if (!spinUntil([&] { return !VeltrumOverlay::openIn(window.get()).isEmpty(); }))
            return false;
        QTest::qWait(300);
        for (auto* button : VeltrumOverlay::openIn(window.get()).last()->findChildren<VeltrumButton*>()) {
            if (button->label() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        }
        return false;
    }
    // The message of the dialog on top: its longest text.
    QString dialogText() const
    {
        const auto open = VeltrumOverlay::openIn(window.get());
        QString longest;
        if (!open.isEmpty())
            for (auto* label : open.last()->findChildren<VeltrumLabel*>())
                if (label->text().size() > longest.size())
                    longest = label->text();
        return longest;
    }
};

// The part of `widget` that carries the object name `name`, or nullptr.
template <class Part = QWidget>
Part* part(const QObject* widget, const QString& name)
{
    return widget->findChild<Part*>(name);
}

inline VeltrumButton* button(const QObject* widget, const QString& name)
{
    return part<VeltrumButton>(widget, name);
}

inline VeltrumBanner* banner(const QObject* widget, const QString& name)
{
    return part<VeltrumBanner>(widget, name);
}

inline VeltrumTextField* field(const QObject* widget, const QString& name)
{
    return part<VeltrumTextField>(widget, name);
}

inline QString bannerText(const VeltrumBanner* banner)
{
    return banner->findChild<VeltrumLabel*>()->text();
}

inline void press(VeltrumButton* button)
{
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}
