// Renders every state of the login screen, the shell, settings, the change-password sheet,
// the error dialogs and an open menu offscreen, light and dark, to PNG files for review
// (build/ui-screenshots/shell/), and checks that each picture shows real text.
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "api/api_error.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "shell_harness.h"
#include "state/navigation.h"
#include "support/ui_pictures.h"
#include "ui/change_password_sheet.h"
#include "ui/epg_menu_bar.h"
#include "ui/login_screen.h"
#include "ui/root.h"
#include "ui/shell.h"
#include "ui/widgets/error_dialogs.h"

namespace {
// Null whenever another screen is current, so waiting for a non-null result doubles as waiting for
// the login screen to appear. `shellOf` is used the same way.
LoginScreen* loginOf(const ShellHarness& h)
{
    return qobject_cast<LoginScreen*>(h.app->root()->current());
}

Shell* shellOf(const ShellHarness& h)
{
    return qobject_cast<Shell*>(h.app->root()->current());
}

// Clicks the button labelled `label` in the top overlay.
void choose(QWidget* window, const QString& label)
{
    // The last entry is taken as the top overlay, so a dialog that is still closing could be
    // mistaken for the new one. The test therefore waits for an empty list before it opens the
    // next.
    const auto open = VeltrumOverlay::openIn(window);
    QVERIFY(!open.isEmpty());
    for (auto* button : open.last()->findChildren<VeltrumButton*>())
        if (button->label() == label) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    QFAIL(qPrintable("no button " + label));
}

// Lets sheets and dialogs finish their opening transition before the picture.
void settle()
{
    QTest::qWait(400);
}
}  // namespace

// Runs one long scenario per brightness. The states build on each other, so steps cannot be
// reordered freely: the shell needs the fourth login attempt, and the final notice needs a
// signed-in session.
class TestShellPictures : public QObject {
    Q_OBJECT

    QString m_suffix;
    // Paths written by the current row, read back at the end of `pictures()`.
    QStringList m_saved;

    // The suffix keeps the two rows from overwriting each other: "login" becomes "login-light" in
    // one and "login-dark" in the other.
    void save(QWidget* widget, const QString& name)
    {
        const QString path = testsupport::saveUiPicture(widget, QStringLiteral("shell"), name + m_suffix);
        QVERIFY(!path.isEmpty());
        m_saved << path;
    }

private slots:
    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void pictures()
    {
        QFETCH(bool, dark);
        // Set before a harness exists, so the windows are built in the brightness of this row.
        VeltrumTheme::instance()->setForcedBrightness(dark ? VeltrumBrightness::dark : VeltrumBrightness::light);
        m_suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        // Both rows run on the same test object, so the paths of the light row would otherwise
        // still be listed in the dark one.
        m_saved.clear();

        {
            // A remembered session whose restore hangs: "Signing in…".
            ShellHarness h;
            h.store->saved = SavedSession{QStringLiteral("ana"), QStringLiteral("token-1")};
            // Claims the `whoAmI` call without resolving or failing it, which keeps the root in
            // `signingIn` long enough for the picture.
            h.extra = [](FakeCall& call) { return call.name == QLatin1String("whoAmI"); };
            h.start();
            QVERIFY(spinUntil([&] { return h.app->root()->view() == Root::View::signingIn; }));
            save(h.window.get(), QStringLiteral("signing-in"));
        }

        ShellHarness h;
        std::shared_ptr<FakeCall> pending;
        // Selects the answer to each submit: 1 is held open, 2 is a wrong password, 3 asks for the
        // second factor, 4 signs in.
        int attempt = 0;
        h.onLogin = [&](FakeCall& call) {
            ++attempt;
            if (attempt == 1) {
                // The handler receives just a reference, so shared ownership is taken from the
                // call list to answer this login later, after the busy picture.
                pending = h.api()->calls.back();
            } else if (attempt == 2) {
                call.fail(StatusCode::unauthenticated, QStringLiteral("invalid user name or password"));
            } else if (attempt == 3) {
                // Same status as the wrong password above; the message alone differs, and the code
                // field is expected to appear after it.
                call.fail(StatusCode::unauthenticated, QStringLiteral("second factor required"));
            } else {
                console::LoginResponse response;
                response.set_token("token-1");
                *response.mutable_user() = h.user;
                call.resolve(response);
            }
        };
        h.start();
        QVERIFY(spinUntil([&] { return loginOf(h) != nullptr; }));
        LoginScreen* login = loginOf(h);
        save(h.window.get(), QStringLiteral("login"));

        login->findChild<VeltrumTextField*>(u"username"_qs)->setText(QStringLiteral("ana"));
        login->findChild<VeltrumTextField*>(u"password"_qs)->setText(QStringLiteral("secret"));
        login->submit();
        QVERIFY(spinUntil([&] { return pending != nullptr; }));
        save(h.window.get(), QStringLiteral("login-busy"));
        pending->fail(StatusCode::unavailable,
                      QStringLiteral("Cannot reach the server (failed to connect to all addresses)."));
        QVERIFY(spinUntil([&] { return !login->isBusy(); }));
        save(h.window.get(), QStringLiteral("login-unreachable"));

        login->submit();
        // Checking the attempt number as well ensures the second answer has been given, rather
        // than passing on the idle state left by the first.
        QVERIFY(spinUntil([&] { return attempt == 2 && !login->isBusy(); }));
        login->submit();
        QVERIFY(spinUntil([&] { return login->showsCode() && !login->isBusy(); }));
        save(h.window.get(), QStringLiteral("login-code"));

        login->findChild<VeltrumTextField*>(u"code"_qs)->setText(QStringLiteral("123456"));
        login->submit();
        QVERIFY(spinUntil([&] { return shellOf(h) != nullptr; }));
        QVERIFY(spinUntil([&] { return h.api()->lastStream(); }));
        // Plays the server's part: the ready event is emitted by hand on the fake stream, and the
        // wait below holds until the first badge has content.
        epg::ChangeEvent ready;
        ready.set_kind(epg::CHANGE_EVENT_KIND_READY);
        emit h.api()->lastStream()->received(ready);
        QVERIFY(spinUntil([&] { return !shellOf(h)->badges().first().isEmpty(); }));

        Navigation* navigation = h.app->context().navigation;
        navigation->go(Section::settings);
        save(h.window.get(), QStringLiteral("settings"));

        // The View menu, open. The menu bar is rebuilt when the commands of the screen
        // change, so the menu is taken once the section has settled, and guarded.
        QTest::qWait(200);
        // The guarded pointer turns null if a rebuild deletes the menu, which is why it is checked
        // again after the event loop has run.
        QPointer<QMenu> view = h.app->menuBar()->menuTitled(QStringLiteral("View"));
        QVERIFY(view);
        // `popup()` returns at once, whereas `exec()` would block here until the menu closed.
        view->popup(h.window->mapToGlobal(QPoint(120, 24)));
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(view);
        // An open menu is a window of its own, so it is pictured directly instead of through the
        // main window.
        save(view, QStringLiteral("menu-view"));
        view->close();

        // Starts the sheet without waiting for it to finish. The pointers are passed as parameters
        // because a coroutine copies those into its frame, while captures would vanish with the
        // temporary lambda.
        [](QWidget* w, SessionController* s) -> QCoro::Task<> { co_await showChangePassword(w, s); }(h.app,
                                                                                                     h.session());
        // No wait is needed, but this relies on the form being created before the coroutine first
        // suspends.
        auto form = h.app->window()->findChild<ChangePasswordForm*>();
        QVERIFY(form);
        // Just the new password is filled in before saving. The sheet has to stay open, since the
        // Escape below is sent through its `current` field.
        form->findChild<VeltrumTextField*>(u"new"_qs)->setText(QStringLiteral("short"));
        form->save();
        settle();
        save(h.window.get(), QStringLiteral("change-password"));
        QTest::keyClick(form->findChild<VeltrumTextField*>(u"current"_qs)->editor(), Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return VeltrumOverlay::openIn(h.window.get()).isEmpty(); }));

        // Parameters instead of captures here too, as the dialog outlives the lambda expression.
        [](QWidget* w) -> QCoro::Task<> {
            co_await showError(
                w, ApiError(StatusCode::unavailable, QStringLiteral("Cannot reach the server (UNAVAILABLE).")));
        }(h.app);
        settle();
        save(h.window.get(), QStringLiteral("error-dialog"));
        choose(h.window.get(), QStringLiteral("OK"));
        QVERIFY(spinUntil([&] { return VeltrumOverlay::openIn(h.window.get()).isEmpty(); }));

        [](QWidget* w) -> QCoro::Task<> { co_await showConflict(w, QStringLiteral("This programme")); }(h.app);
        settle();
        save(h.window.get(), QStringLiteral("conflict-dialog"));
        choose(h.window.get(), QStringLiteral("Keep editing"));
        QVERIFY(spinUntil([&] { return VeltrumOverlay::openIn(h.window.get()).isEmpty(); }));

        // Signed out with a notice, as after a refused token.
        h.api()->onExpired();
        // Looks the screen up afresh, because the earlier `login` pointer belongs to the screen
        // that the shell replaced.
        QVERIFY(spinUntil([&] { return loginOf(h) != nullptr; }));
        settle();
        save(h.window.get(), QStringLiteral("login-session-ended"));

        // Checked after the last picture is written, so one without text does not keep the later
        // ones from being saved. The failure message names the file.
        for (const QString& path : std::as_const(m_saved))
            QVERIFY2(testsupport::showsText(QImage(path), 20), qPrintable(path));
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// definition.
QTEST_MAIN(TestShellPictures)
#include "test_shell_pictures.moc"
