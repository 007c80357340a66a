// The application root over fakes: login, restore, the shell's sidebar and footer, the
// menu bar, settings and the change-password sheet.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_sidebar.h"
#include "kit/veltrum_split_view.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "shell_harness.h"
#include "state/app_commands.h"
#include "state/navigation.h"
#include "state/workspace.h"
#include "kit/veltrum_label.h"
#include "ui/change_password_sheet.h"
#include "ui/detached_task.h"
#include "ui/epg_menu_bar.h"
#include "ui/footer.h"
#include "ui/login_screen.h"
#include "ui/root.h"
#include "ui/settings_screen.h"
#include "ui/shell.h"
#include "ui/widgets/fact_row.h"

namespace {
// The cast gives null while another view is current, so tests also use it to ask which view is
// shown. `h.start()` must have run, as `h.app` is null before it.
LoginScreen* loginOf(const ShellHarness& h)
{
    return qobject_cast<LoginScreen*>(h.app->root()->current());
}

// Null until the shell is the current view. Fetch the pointer again after signing out and in,
// since it belongs to one appearance of the view.
Shell* shellOf(const ShellHarness& h)
{
    return qobject_cast<Shell*>(h.app->root()->current());
}

// Sends real key events to the inner editor, so the field's own key handling takes part, which
// setText skips. The focus stays in the field afterwards.
void type(VeltrumTextField* field, const QString& text)
{
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), text);
}

// Titles in the bar's order, so a comparison with a full list checks the order of the menus too.
QStringList menuTitles(EpgMenuBar* bar)
{
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << action->text();
    return titles;
}

// Signs in through the login screen with the harness's answers.
void signIn(ShellHarness& h)
{
    // A failed QVERIFY leaves only this helper, not the test that called it.
    QVERIFY(spinUntil([&] { return loginOf(h) != nullptr; }));
    LoginScreen* login = loginOf(h);
    login->findChild<VeltrumTextField*>(u"username"_qs)->setText(QStringLiteral("ana"));
    login->findChild<VeltrumTextField*>(u"password"_qs)->setText(QStringLiteral("secret"));
    login->submit();
    // Callers may use `shellOf` directly after this, because the shell is already the current
    // view.
    QVERIFY(spinUntil([&] { return shellOf(h) != nullptr; }));
}

// Makes the change stream live, which loads the channels and review stores.
void goLive(ShellHarness& h)
{
    // The stream is opened some time after the sign-in, so its object may not exist yet.
    QVERIFY(spinUntil([&] { return h.api() && h.api()->lastStream(); }));
    epg::ChangeEvent ready;
    ready.set_kind(epg::CHANGE_EVENT_KIND_READY);
    // Can be called again on the same stream: a further ready event makes the stores load their
    // lists anew, which the badge test uses to bring in changed revisions.
    emit h.api()->lastStream()->received(ready);
}
}  // namespace

class TestShell : public QObject {
    Q_OBJECT

private slots:
    // The theme is one object for the whole process, so the brightness is set again before each
    // test.
    void init() { VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light); }

    void loginSignsInOnceAndIgnoresReturnInUserName()
    {
        ShellHarness h;
        std::shared_ptr<FakeCall> pending;
        // Takes the shared pointer from the API's list, as the reference handed in is not enough
        // to answer the call after this callback has returned. Until then the login stays pending.
        h.onLogin = [&](FakeCall&) { pending = h.api()->calls.back(); };
        h.start();
        QVERIFY(spinUntil([&] { return loginOf(h) != nullptr; }));
        LoginScreen* login = loginOf(h);
        // Nothing remembered: the user name field takes the focus.
        QVERIFY(spinUntil([&] { return login->findChild<VeltrumTextField*>(u"username"_qs)->editor()->hasFocus(); }));

        type(login->findChild<VeltrumTextField*>(u"username"_qs), QStringLiteral("  ana "));
        login->findChild<VeltrumTextField*>(u"password"_qs)->setText(QStringLiteral("secret"));
        QTest::keyClick(login->findChild<VeltrumTextField*>(u"username"_qs)->editor(), Qt::Key_Return);
        // Gives a login that was wrongly queued by Return the time to show up before the count is
        // checked.
        QTest::qWait(20);
        QCOMPARE(h.loginCalls, 0);

        // A double click and one more click all land while the first login is unanswered. Only one
        // of them may send a call.
        QTest::mouseDClick(login->findChild<VeltrumButton*>(u"signIn"_qs), Qt::LeftButton);
        QTest::mouseClick(login->findChild<VeltrumButton*>(u"signIn"_qs), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return pending != nullptr; }));
        QTest::qWait(20);
        QCOMPARE(h.loginCalls, 1);
        // Busy lasts as long as the call is pending, and the password cannot be edited meanwhile.
        QVERIFY(login->isBusy());
        QVERIFY(!login->findChild<VeltrumTextField*>(u"password"_qs)->isEnabled());
        QCOMPARE(pending->args.at(0).toString(), QStringLiteral("ana"));  // trimmed

        console::LoginResponse response;
        response.set_token("t");
        *response.mutable_user() = h.user;
        pending->resolve(response);
        QVERIFY(spinUntil([&] { return shellOf(h) != nullptr; }));
        // The session is written to the store as part of signing in, under the trimmed name.
        QCOMPARE(h.store->saved->username, QStringLiteral("ana"));
    }

    void secondFactorAsksForTheCode()
    {
        ShellHarness h;
        QString sentCode;
        // Argument 2 of the call is the code, empty on the first attempt. The two refusals share a
        // status and differ only in their words, and the capitals check that the match ignores
        // case.
        h.onLogin = [&](FakeCall& call) {
            sentCode = call.args.at(2).toString();
            if (sentCode.isEmpty()) {
                call.fail(StatusCode::unauthenticated, QStringLiteral("Second Factor required"));
            } else {
                call.fail(StatusCode::unauthenticated, QStringLiteral("invalid code"));
            }
        };
        h.start();
        QVERIFY(spinUntil([&] { return loginOf(h) != nullptr; }));
        LoginScreen* login = loginOf(h);
        login->findChild<VeltrumTextField*>(u"username"_qs)->setText(QStringLiteral("ana"));
        type(login->findChild<VeltrumTextField*>(u"password"_qs), QStringLiteral("secret"));
        QVERIFY(!login->findChild<VeltrumTextField*>(u"code"_qs)->isVisible());
        // Return submits from the password field, unlike from the user name field.
        QTest::keyClick(login->findChild<VeltrumTextField*>(u"password"_qs)->editor(), Qt::Key_Return);

        QVERIFY(spinUntil([&] { return login->showsCode() && !login->isBusy(); }));
        QVERIFY(login->findChild<VeltrumTextField*>(u"code"_qs)->isVisible());
        QCOMPARE(login->message(), std::optional<QString>(LoginScreen::codeHint));
        // Being asked for the code is a next step and not an error, hence accent instead of
        // danger.
        QCOMPARE(login->findChild<VeltrumBanner*>(u"message"_qs)->tone(), VeltrumTone::accent);
        QVERIFY(spinUntil([&] { return login->findChild<VeltrumTextField*>(u"code"_qs)->editor()->hasFocus(); }));

        QTest::keyClicks(login->findChild<VeltrumTextField*>(u"code"_qs)->editor(), QStringLiteral(" 123456 "));
        QTest::keyClick(login->findChild<VeltrumTextField*>(u"code"_qs)->editor(), Qt::Key_Return);
        // The call count is part of the condition because `!isBusy()` alone could already hold
        // before the second attempt has started.
        QVERIFY(spinUntil([&] { return h.loginCalls == 2 && !login->isBusy(); }));
        // The blanks typed around the code are not sent.
        QCOMPARE(sentCode, QStringLiteral("123456"));
        // A refusal other than a second factor: its own words, still accent while the code
        // row shows, and everything typed stays.
        QCOMPARE(login->message(), std::optional<QString>(QStringLiteral("invalid code")));
        QCOMPARE(login->findChild<VeltrumBanner*>(u"message"_qs)->tone(), VeltrumTone::accent);
        QCOMPARE(login->findChild<VeltrumTextField*>(u"password"_qs)->text(), QStringLiteral("secret"));
        QVERIFY(login->showsCode());
    }

    // The server answers a wrong code with the same "second factor" refusal as a missing
    // one; once a code was sent, that refusal must say the code was wrong, in danger.
    void wrongCodeSaysSo()
    {
        ShellHarness h;
        // Both refusals contain the words "second factor", so the screen can tell them apart only
        // by whether it sent a code.
        h.onLogin = [](FakeCall& call) {
            call.fail(StatusCode::unauthenticated, call.args.at(2).toString().isEmpty()
                                                       ? QStringLiteral("second factor required")
                                                       : QStringLiteral("second factor code is wrong"));
        };
        h.start();
        QVERIFY(spinUntil([&] { return loginOf(h) != nullptr; }));
        LoginScreen* login = loginOf(h);
        login->findChild<VeltrumTextField*>(u"username"_qs)->setText(QStringLiteral("totp"));
        type(login->findChild<VeltrumTextField*>(u"password"_qs), QStringLiteral("secret"));
        login->submit();
        // Waits for the first refusal to be fully handled. The code typed next needs the field to
        // be shown and enabled.
        QVERIFY(spinUntil([&] { return login->showsCode() && !login->isBusy(); }));
        QCOMPARE(login->findChild<VeltrumBanner*>(u"message"_qs)->tone(), VeltrumTone::accent);

        QTest::keyClicks(login->findChild<VeltrumTextField*>(u"code"_qs)->editor(), QStringLiteral("000000"));
        login->submit();
        QVERIFY(spinUntil([&] { return h.loginCalls == 2 && !login->isBusy(); }));
        QCOMPARE(login->message(), std::optional<QString>(LoginScreen::wrongCode));
        QCOMPARE(login->findChild<VeltrumBanner*>(u"message"_qs)->tone(), VeltrumTone::danger);

        // An emptied code field is asked for again with the hint.
        login->findChild<VeltrumTextField*>(u"code"_qs)->setText({});
        // The third call goes out with an empty code again. The wrong-code message must not stick:
        // what the latest attempt sent decides between hint and error.
        login->submit();
        QVERIFY(spinUntil([&] { return h.loginCalls == 3 && !login->isBusy(); }));
        QCOMPARE(login->message(), std::optional<QString>(LoginScreen::codeHint));
        QCOMPARE(login->findChild<VeltrumBanner*>(u"message"_qs)->tone(), VeltrumTone::accent);
    }

    void refusalShowsInDanger()
    {
        ShellHarness h;
        h.onLogin = [](FakeCall& call) {
            call.fail(StatusCode::unauthenticated, QStringLiteral("invalid user name or password"));
        };
        h.start();
        QVERIFY(spinUntil([&] { return loginOf(h) != nullptr; }));
        LoginScreen* login = loginOf(h);
        login->findChild<VeltrumTextField*>(u"username"_qs)->setText(QStringLiteral("ana"));
        // The password is left empty, and the form still sends the call: the words shown are the
        // server's, not a local check.
        login->submit();
        QVERIFY(spinUntil([&] { return login->message().has_value() && !login->isBusy(); }));
        QCOMPARE(*login->message(), QStringLiteral("invalid user name or password"));
        // With no code row on show, a refusal is a plain error and appears in danger.
        QCOMPARE(login->findChild<VeltrumBanner*>(u"message"_qs)->tone(), VeltrumTone::danger);
        QVERIFY(!login->showsCode());
    }

    void storedSessionGoesStraightToTheShell()
    {
        ShellHarness h;
        h.store->saved = SavedSession{QStringLiteral("ana"), QStringLiteral("stored"), false};
        std::shared_ptr<FakeCall> whoAmI;
        // Returning true without resolving claims the call and leaves it waiting. That holds the
        // app in the signing-in view long enough to look at it.
        h.extra = [&](FakeCall& call) {
            if (call.name != QLatin1String("whoAmI"))
                return false;
            whoAmI = h.api()->calls.back();
            return true;
        };
        QList<Root::View> seen;
        h.start();
        // Records the view at each change of the session, so even a login screen that flashes up
        // between two states is caught. It can be connected only after `start()`, which creates
        // the session.
        connect(h.session(), &SessionController::changed, h.app, [&] { seen << h.app->root()->view(); });
        // The stored session counts at once: the first view is already signing in, before the
        // server has confirmed anything.
        QCOMPARE(h.app->root()->view(), Root::View::signingIn);
        QVERIFY(spinUntil([&] { return whoAmI != nullptr; }));
        whoAmI->resolve(h.user);
        QVERIFY(spinUntil([&] { return shellOf(h) != nullptr; }));
        QVERIFY(!seen.contains(Root::View::login));
    }

    void badgesAndFooterFollowTheStores()
    {
        ShellHarness h;
        QList<epg::Revision> revisions;
        // Answers with whatever `revisions` holds at the time of the call, so the test changes the
        // list and then triggers a new load.
        h.extra = [&](FakeCall& call) {
            if (call.name != QLatin1String("listRevisions"))
                return false;
            call.resolve(revisions);
            return true;
        };
        h.start();
        signIn(h);
        Shell* shell = shellOf(h);
        QCOMPARE(shell->findChild<Footer*>(u"footer"_qs)->usernameText(), QStringLiteral("ana"));
        // The footer writes the roles in lower case, while the settings screen capitalises them.
        QCOMPARE(shell->findChild<Footer*>(u"footer"_qs)->rolesText(), QStringLiteral("owner, scheduler"));
        // Being signed in is not enough for the live mark. It needs the ready event of the change
        // stream.
        QVERIFY(!shell->findChild<Footer*>(u"footer"_qs)->showsLive());
        // The lists behind the badges load at once, whether or not the stream comes up.
        QVERIFY(spinUntil([&] { return shell->badges().at(0) == QStringLiteral("0"); }));
        QCOMPARE(shell->badges().at(2), QString());  // no badge for 0 revisions

        goLive(h);
        QVERIFY(
            spinUntil([&] { return shell->findChild<Footer*>(u"footer"_qs)->statusText() == QStringLiteral("Live"); }));
        QVERIFY(shell->findChild<Footer*>(u"footer"_qs)->showsLive());

        // Only pending revisions count, whatever else a server lists.
        revisions = {epg::Revision(), epg::Revision(), epg::Revision(), epg::Revision()};
        revisions[0].set_status(epg::REVISION_STATUS_PENDING);
        revisions[1].set_status(epg::REVISION_STATUS_PENDING);
        revisions[2].set_status(epg::REVISION_STATUS_REJECTED);
        revisions[3].set_status(epg::REVISION_STATUS_SUPERSEDED);
        // Only the new ready event makes the changed list known. Of its four revisions two are
        // pending, so the badge becomes "2".
        goLive(h);
        QVERIFY(spinUntil([&] { return shell->badges().at(2) == QStringLiteral("2"); }));

        // A lost stream changes the footer's status and mark.
        emit h.api()->lastStream()->ended(
            ApiError(StatusCode::unavailable, QStringLiteral("Cannot reach the server (gone).")));
        QVERIFY(spinUntil(
            [&] { return shell->findChild<Footer*>(u"footer"_qs)->statusText() == QStringLiteral("Reconnecting"); }));
        QVERIFY(!shell->findChild<Footer*>(u"footer"_qs)->showsLive());
    }

    void sidebarKeepsTheChannel()
    {
        ShellHarness h;
        h.start();
        signIn(h);
        Shell* shell = shellOf(h);
        QTest::qWait(50);  // laid out
        // Sets a channel first, so that the click below has something to lose.
        h.app->context().navigation->go(Section::channels, QStringLiteral("ch-7"));
        const QPoint at = shell->findChild<VeltrumSidebar*>(u"sidebar"_qs)->rowRect(1).center();
        // Finds the widget that really lies under the middle of the second row, as a mouse event
        // sent to the sidebar itself would not reach it.
        QWidget* row = shell->findChild<VeltrumSidebar*>(u"sidebar"_qs)->childAt(at);
        QVERIFY(row);
        // mouseClick expects a position in the clicked widget's own coordinates, hence the mapping
        // from the sidebar.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->mapFrom(shell->findChild<VeltrumSidebar*>(u"sidebar"_qs), at));
        QCOMPARE(h.app->context().navigation->section(), Section::timeline);
        // A click on a section replaces the section only and keeps the channel.
        QCOMPARE(h.app->context().navigation->channelId(), QStringLiteral("ch-7"));
        QCOMPARE(shell->shownSection(), std::optional<Section>(Section::timeline));
    }

    void menusFollowSessionAndCommands()
    {
        ShellHarness h;
        h.start();
        EpgMenuBar* bar = h.app->menuBar();
        QVERIFY(spinUntil([&] { return loginOf(h) != nullptr; }));
        QTest::qWait(0);
        QCOMPARE(menuTitles(bar), (QStringList{"Tavrel EPG", "Window"}));
        // actionTitled returns null for an item that is not there, which is how this test checks
        // for absence.
        QVERIFY(!bar->actionTitled(QStringLiteral("Sign Out")));

        signIn(h);
        // The bar object stays the same across sign-in and sign-out. Its menus are rebuilt a
        // little later, so the test waits for their number.
        QVERIFY(spinUntil([&] { return menuTitles(bar).size() == 5; }));
        QCOMPARE(menuTitles(bar), (QStringList{"Tavrel EPG", "File", "Edit", "View", "Window"}));
        QVERIFY(bar->actionTitled(QStringLiteral("Sign Out")));
        // Present but disabled: an item without a bound command stays visible in its menu.
        QVERIFY(!bar->actionTitled(QStringLiteral("Save"))->isEnabled());
        // The channels screen binds Find while it is shown; settings binds nothing.
        h.app->context().navigation->go(Section::settings);
        QVERIFY(spinUntil([&] { return !bar->actionTitled(QStringLiteral("Find"))->isEnabled(); }));

        // Find follows the bound command, one frame late.
        AppCommands* commands = h.app->context().commands;
        int searched = 0;
        // Stands in for a screen. The same object has to be passed to bind and unbind, as it names
        // whose binding is meant.
        QObject screen;
        commands->bind(Cmd::search, &screen, [&] { ++searched; });
        QVERIFY(spinUntil([&] { return bar->actionTitled(QStringLiteral("Find"))->isEnabled(); }));
        // Qt delivers shortcuts only in the active window, so the key presses below need this.
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        QTest::keyClick(h.window.get(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(searched, 1);
        QTest::keyClick(h.window.get(), Qt::Key_S, Qt::ControlModifier);  // Save does nothing
        QVERIFY(!bar->actionTitled(QStringLiteral("Save"))->isEnabled());
        commands->unbind(Cmd::search, &screen);
        QVERIFY(spinUntil([&] { return !bar->actionTitled(QStringLiteral("Find"))->isEnabled(); }));

        // Ctrl+Meta+S hides the sidebar and the item then offers to show it.
        Navigation* navigation = h.app->context().navigation;
        QVERIFY(bar->actionTitled(QStringLiteral("Hide Sidebar")));
        QTest::keyClick(h.window.get(), Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
        QVERIFY(!navigation->sidebarVisible());
        // Both sides are checked: the navigation's state and the split view that has to follow it.
        QVERIFY(!shellOf(h)->findChild<VeltrumSplitView*>(u"split"_qs)->showSidebar());
        QVERIFY(spinUntil([&] { return bar->actionTitled(QStringLiteral("Show Sidebar")) != nullptr; }));

        // Ctrl+1 … Ctrl+9 in sidebar order, and Ctrl+, for settings.
        for (int n = 9; n >= 1; --n) {
            QTest::keyClick(h.window.get(), Qt::Key(Qt::Key_0 + n), Qt::ControlModifier);
            QCOMPARE(int(navigation->section()), n - 1);
            QTest::qWait(0);
        }
        QTest::keyClick(h.window.get(), Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(navigation->section(), Section::settings);

        bar->actionTitled(QStringLiteral("Sign Out"))->trigger();
        // Five menus shrink back to two, and the account's items go with them.
        QVERIFY(spinUntil([&] { return menuTitles(bar).size() == 2; }));
        QVERIFY(!bar->actionTitled(QStringLiteral("Sign Out")));
        QVERIFY(!bar->actionTitled(QStringLiteral("Settings…")));
    }

    // Under a sheet or dialog the menu's items that act on the screen beneath stand
    // down (their shortcuts with them); quitting and the window's items stay.
    void menuStandsDownUnderAModalSurface()
    {
        ShellHarness h;
        h.start();
        signIn(h);
        EpgMenuBar* bar = h.app->menuBar();
        Navigation* navigation = h.app->context().navigation;
        // Starts away from the section that Ctrl+1 opens, so a shortcut that slips through the
        // sheet would be noticed.
        navigation->go(Section::settings);
        QVERIFY(spinUntil([&] { return bar->actionTitled(QStringLiteral("Channels")) != nullptr; }));
        // Runs the sheet without waiting for it to close. It is open when this call returns, and
        // the checks below rely on that.
        startDetached(showChangePassword(h.app, h.session()), QStringLiteral("test"));
        for (const char* item : {"Channels", "Refresh", "New", "Settings…", "Sign Out", "Hide Sidebar"})
            QVERIFY2(!bar->actionTitled(QString::fromUtf8(item))->isEnabled(), item);
        for (const char* item : {"Quit Tavrel EPG", "Minimize", "Toggle Full Screen"})
            QVERIFY2(bar->actionTitled(QString::fromUtf8(item))->isEnabled(), item);
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        // The keys go to the focused widget inside the sheet, the place where a user's key presses
        // would arrive.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
        QCOMPARE(navigation->section(), Section::settings);
        QVERIFY(navigation->sidebarVisible());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return VeltrumOverlay::openIn(h.window.get()).isEmpty(); }));
        QVERIFY(bar->actionTitled(QStringLiteral("Channels"))->isEnabled());
        // The same key works again once the sheet is gone, which shows that the sheet alone had
        // held it back.
        QTest::keyClick(h.window.get(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(navigation->section(), Section::channels);
    }

    // A session the secure store would not keep still opens the shell, and Settings says
    // it will not be remembered.
    void unrememberedSignInIsShownInSettings()
    {
        ShellHarness h;
        // Makes the fake store's write return false and save nothing. The sign-in itself must
        // still succeed.
        h.store->writeFails = true;
        h.start();
        signIn(h);
        h.app->context().navigation->go(Section::settings);
        auto settings = qobject_cast<SettingsScreen*>(shellOf(h)->screen());
        QVERIFY(settings);
        // isVisibleTo asks whether the label would show whenever the settings screen does, so the
        // answer does not depend on the window's state.
        QVERIFY(settings->findChild<VeltrumLabel*>(u"notRemembered"_qs)->isVisibleTo(settings));
        // An explicit false, not an empty optional: the attempt to save was made and failed.
        QCOMPARE(h.session()->remembered(), std::optional<bool>(false));
    }

    void settingsShowsTheAccountAndSignsOut()
    {
        ShellHarness h;
        // The server answers with "ben" although signIn types "ana", so the test can tell the
        // account's name from the name used to sign in.
        h.user = makeUser(QStringLiteral("ben"), {console::ROLE_SCHEDULER, console::ROLE_VIEWER});
        h.start();
        signIn(h);
        h.app->context().navigation->go(Section::settings);
        auto settings = qobject_cast<SettingsScreen*>(shellOf(h)->screen());
        QVERIFY(settings);
        QCOMPARE(settings->findChild<FactRow*>(u"user"_qs)->shownValue(), QStringLiteral("ben"));
        QCOMPARE(settings->findChild<FactRow*>(u"role"_qs)->shownValue(), QStringLiteral("Scheduler, Viewer"));
        QVERIFY(!settings->findChild<VeltrumLabel*>(u"notRemembered"_qs)->isVisibleTo(settings));

        QTest::mouseClick(settings->findChild<VeltrumButton*>(u"signOut"_qs), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return loginOf(h) != nullptr; }));
        LoginScreen* login = loginOf(h);
        QCOMPARE(login->findChild<VeltrumTextField*>(u"username"_qs)->text(),
                 QStringLiteral("ana"));  // the name signed in with
        QVERIFY(login->findChild<VeltrumTextField*>(u"password"_qs)->text().isEmpty());
        // With the name filled in, the focus goes to the password. Compare the first test, where
        // nothing is remembered and the user name gets it.
        QVERIFY(spinUntil([&] { return login->findChild<VeltrumTextField*>(u"password"_qs)->editor()->hasFocus(); }));
        // Signing out also clears the stored session, otherwise the next start would go straight
        // back to the shell.
        QVERIFY(!h.store->saved);
    }

    void changePasswordChecksLocallyFirst_data()
    {
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        // Both rules are broken here. The length message wins, so the length is checked before the
        // repeat.
        QTest::newRow("11 characters, even when the repeat differs") << "abcdefghijk"
                                                                     << "xyz" << ChangePasswordForm::tooShort;
        // Twelve characters pass the length check, so the different last letter is what gets
        // reported.
        QTest::newRow("12 characters that differ") << "abcdefghijkl"
                                                   << "abcdefghijkX" << ChangePasswordForm::differ;
        // Both entries match, yet a password made of blanks alone is still refused as too short.
        QTest::newRow("blanks count") << "           "
                                      << "           " << ChangePasswordForm::tooShort;
    }

    void changePasswordChecksLocallyFirst()
    {
        QFETCH(QString, fresh);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        ShellHarness h;
        h.start();
        signIn(h);
        // Shared: the sheet completes after the test if it is still open when the window goes.
        auto closedFlag = std::make_shared<bool>(false);
        // Window, session and flag are passed as parameters, which the coroutine copies into its
        // frame. Captures would be lost with the temporary lambda at the end of the statement.
        [](QWidget* w, SessionController* s, std::shared_ptr<bool> closed) -> QCoro::Task<> {
            co_await showChangePassword(w, s);
            *closed = true;
        }(h.app, h.session(), closedFlag);
        const bool& closed = *closedFlag;
        // Searches from the top-level window, because the sheet opens over the app and need not be
        // a child of it.
        auto form = h.app->window()->findChild<ChangePasswordForm*>();
        QVERIFY(form);
        QVERIFY(spinUntil([&] { return form->findChild<VeltrumTextField*>(u"current"_qs)->editor()->hasFocus(); }));
        form->findChild<VeltrumTextField*>(u"current"_qs)->setText(QStringLiteral("old password"));
        form->findChild<VeltrumTextField*>(u"new"_qs)->setText(fresh);
        form->findChild<VeltrumTextField*>(u"repeat"_qs)->setText(repeat);
        // Return in the last field submits the form, as the save button would.
        QTest::keyClick(form->findChild<VeltrumTextField*>(u"repeat"_qs)->editor(), Qt::Key_Return);
        QCOMPARE(form->message(), std::optional<QString>(message));
        // The message came from the form itself: no call has reached the server, and the sheet
        // stays open for a correction.
        QCOMPARE(h.api()->count(QStringLiteral("changePassword")), 0);
        QVERIFY(!closed);
    }

    void changePasswordSendsAndCloses()
    {
        ShellHarness h;
        bool refuse = true;
        h.extra = [&](FakeCall& call) {
            // With `refuse` off the call falls through to the harness, which accepts it. One flag
            // thus switches the server's answer between the two attempts.
            if (call.name != QLatin1String("changePassword") || !refuse)
                return false;
            call.fail(StatusCode::invalidArgument, QStringLiteral("the current password is wrong"));
            return true;
        };
        h.start();
        signIn(h);
        // Shared: the sheet completes after the test if it is still open when the window goes.
        auto closedFlag = std::make_shared<bool>(false);
        [](QWidget* w, SessionController* s, std::shared_ptr<bool> closed) -> QCoro::Task<> {
            co_await showChangePassword(w, s);
            *closed = true;
        }(h.app, h.session(), closedFlag);
        const bool& closed = *closedFlag;
        auto form = h.app->window()->findChild<ChangePasswordForm*>();
        QVERIFY(form);
        // The blanks are part of the password. They must arrive unchanged below, unlike those
        // around a user name or a code.
        form->findChild<VeltrumTextField*>(u"current"_qs)->setText(QStringLiteral(" old "));
        form->findChild<VeltrumTextField*>(u"new"_qs)->setText(QStringLiteral("a new passphrase"));
        form->findChild<VeltrumTextField*>(u"repeat"_qs)->setText(QStringLiteral("a new passphrase"));
        form->save();
        QVERIFY(spinUntil([&] { return form->message().has_value(); }));
        QCOMPARE(*form->message(), QStringLiteral("the current password is wrong"));
        // A refusal keeps what was typed, so only the wrong field has to be entered again.
        QCOMPARE(form->findChild<VeltrumTextField*>(u"new"_qs)->text(), QStringLiteral("a new passphrase"));
        QVERIFY(!closed);

        refuse = false;
        form->save();
        QVERIFY(spinUntil([&] { return closed; }));
        const auto calls = h.api()->named(QStringLiteral("changePassword"));
        // One refused call and one accepted call. The first refusal did not block the second
        // attempt.
        QCOMPARE(int(calls.size()), 2);
        // Only the current and the new password are sent. The repeat serves the local check and
        // stays in the form.
        QCOMPARE(calls.back()->args, (QVariantList{QStringLiteral(" old "), QStringLiteral("a new passphrase")}));
    }

    void changePasswordAfterTheSessionEnded()
    {
        ShellHarness h;
        int sent = 0;
        h.extra = [&](FakeCall& call) {
            // Adds 1 for a matching call and 0 otherwise. Returning false leaves the answer to the
            // harness. Counting here covers each API object the harness creates, whichever one is
            // current after the sign-out.
            sent += call.name == QLatin1String("changePassword");
            return false;
        };
        h.start();
        signIn(h);
        [](QWidget* w, SessionController* s) -> QCoro::Task<> { co_await showChangePassword(w, s); }(h.app,
                                                                                                     h.session());
        // A QPointer turns null when the form is destroyed, so the check after the sign-out tests
        // whether the sheet survived instead of using a dangling pointer.
        QPointer<ChangePasswordForm> form = h.app->window()->findChild<ChangePasswordForm*>();
        QVERIFY(form);
        // Signed out from elsewhere while the sheet is open.
        h.session()->signOut();
        QVERIFY(spinUntil([&] { return !h.session()->signedIn(); }));
        QVERIFY(form);
        form->findChild<VeltrumTextField*>(u"new"_qs)->setText(QStringLiteral("a new passphrase"));
        form->findChild<VeltrumTextField*>(u"repeat"_qs)->setText(QStringLiteral("a new passphrase"));
        // The current password is still empty, yet the form reports the ended session. That
        // message is there as soon as `save()` returns, and nothing is sent.
        form->save();
        QCOMPARE(form->message(), std::optional<QString>(ChangePasswordForm::signedOut));
        QCOMPARE(sent, 0);
    }
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
