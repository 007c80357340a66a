// The channels and audit sections of the real console against a real tavrel-epg-server
// with demo data: filtering, the multi pane, a mode change that loses to a second client
// (conflict, Reload), and the audit entry it leaves. Saves pictures of both sections.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "api/grpc_epg_api.h"
#include "identity/identity_sign_in.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_selectable_text.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/session_controller.h"
#include "state/session_store.h"
#include "state/workspace_scope.h"
#include "ui/audit/audit_screen.h"
#include "ui/channels/channels_screen.h"
#include "ui/channels/detail.h"
#include "ui/channels/multi.h"
#include "ui/epg_app.h"
#include "ui/login_screen.h"
#include "ui/root.h"
#include "ui/shell.h"
#include "ui/widgets/confirm_bar.h"
#include "unit/state/run_task.h"

#include "tavrel_profile.h"

namespace {
const QString kPassword = QStringLiteral("demo-pass-2026");

bool spinUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

class MemorySessionStore : public SessionStore {
public:
    std::optional<SavedSession> saved;
    QCoro::Task<std::optional<SavedSession>> read() override { co_return saved; }
    QCoro::Task<> write(SavedSession session) override
    {
        saved = session;
        co_return;
    }
    QCoro::Task<> clear() override
    {
        saved.reset();
        co_return;
    }
};

void clickRow(VeltrumTable* table, const QString& key, Qt::KeyboardModifiers modifiers = {})
{
    const int index = int(table->displayKeys().indexOf(key));
    QVERIFY2(index >= 0, qPrintable(key));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->rowRect(index).center());
}
}  // namespace

class TestChannelsE2e : public QObject {
    Q_OBJECT

private:
    QString m_serverPath = qEnvironmentVariable("TAVREL_SERVER");
    QTemporaryDir m_dir;
    QProcess m_server;
    QMap<QString, int> m_ports;
    QByteArray m_ca;
    std::unique_ptr<QWidget> m_window;
    EpgApp* m_app = nullptr;

    Endpoint consoleEndpoint() const
    {
        return Endpoint(QStringLiteral("localhost"), m_ports.value("console"),
                        QString::fromLatin1(tavrel::profile::kConsoleName));
    }
    Endpoint epgEndpoint() const { return Endpoint(QStringLiteral("localhost"), m_ports.value("epg")); }

    void startConsole()
    {
        m_window.reset();
        const Endpoint identity(QStringLiteral("localhost"), m_ports.value("identity"),
                                QString::fromLatin1(tavrel::profile::kIdentityName));
        auto session = std::make_unique<SessionController>(
            GrpcEpgApi::factory(m_ca, consoleEndpoint(), epgEndpoint()), std::make_shared<MemorySessionStore>(),
            IdentitySignIn::grpc(m_ca, identity));
        m_window = std::make_unique<QWidget>();
        auto layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_app = new EpgApp(std::move(session), nullptr, EpgApp::Options{});
        layout->addWidget(m_app);
        m_window->resize(1320, 820);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
    }

    void signIn(const QString& user)
    {
        QVERIFY(spinUntil([&] { return qobject_cast<LoginScreen*>(m_app->root()->current()) != nullptr; }));
        auto* login = qobject_cast<LoginScreen*>(m_app->root()->current());
        login->usernameField()->setText(user);
        login->passwordField()->setText(kPassword);
        login->codeField()->setText({});
        login->submit();
        QVERIFY(spinUntil([&] { return qobject_cast<Shell*>(m_app->root()->current()) != nullptr; }));
    }

    Shell* shell() const { return qobject_cast<Shell*>(m_app->root()->current()); }

    void picture(const QString& name)
    {
        const QString dir = qEnvironmentVariable("TAVREL_BINARY_DIR") + QStringLiteral("/e2e-screenshots/channels");
        QDir().mkpath(dir);
        QTest::qWait(100);
        QVERIFY(m_window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!m_serverPath.isEmpty(), "TAVREL_SERVER is not set");
        QVERIFY(m_dir.isValid());
        const QString pki = m_dir.filePath(QStringLiteral("pki"));
        QCOMPARE(QProcess::execute(m_serverPath, {"pki", "--out", pki}), 0);
        QFile ca(pki + QStringLiteral("/ca.crt"));
        QVERIFY(ca.open(QIODevice::ReadOnly));
        m_ca = ca.readAll();
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(m_serverPath, {"serve", "--demo", "--data", m_dir.filePath(QStringLiteral("data")), "--certs",
                                      pki, "--epg", "127.0.0.1:0", "--console", "127.0.0.1:0", "--identity",
                                      "127.0.0.1:0"});
        QVERIFY(m_server.waitForStarted());
        QString out;
        QVERIFY(spinUntil(
            [&] {
                out += QString::fromUtf8(m_server.readAllStandardOutput());
                return out.contains(QRegularExpression(QStringLiteral("(^|\\n)ready\\n")));
            },
            60000));
        const QRegularExpression listening(QStringLiteral("^listening (\\w+) [\\d.]+:(\\d+)$"),
                                           QRegularExpression::MultilineOption);
        for (auto it = listening.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            m_ports[m.captured(1)] = m.captured(2).toInt();
        }
        QCOMPARE(m_ports.size(), 3);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(10000);
        }
    }

    void channelsThenAudit()
    {
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
        startConsole();
        signIn(QStringLiteral("scheduler"));
        m_app->context().navigation->go(Section::channels);
        ChannelsStore* store = m_app->context().stores->channels();
        QVERIFY(spinUntil([&] { return store->loaded() && !store->channels().isEmpty(); }));
        auto* channels = qobject_cast<ChannelsScreen*>(shell()->screen());
        QVERIFY(channels);
        VeltrumTable* table = channels->table();
        QVERIFY(spinUntil([&] { return !table->displayKeys().isEmpty(); }));

        // "Pending" keeps just the channels with revisions waiting.
        QTest::mouseClick(channels->filterControl(), Qt::LeftButton, {},
                          channels->filterControl()->segmentRect(int(ChannelFilter::pending)).center());
        QVERIFY(!table->displayKeys().isEmpty());
        for (const QString& id : table->displayKeys())
            QVERIFY(store->byId(id)->pending_revisions() > 0);
        QTest::mouseClick(channels->filterControl(), Qt::LeftButton, {},
                          channels->filterControl()->segmentRect(int(ChannelFilter::all)).center());

        // Two channels: the multi pane.
        const QStringList keys = table->displayKeys();
        clickRow(table, keys.at(0));
        clickRow(table, keys.at(1), Qt::ControlModifier);
        QVERIFY(channels->multi());
        QCOMPARE(channels->multi()->headline()->text(), QStringLiteral("2 channels selected"));
        picture(QStringLiteral("channels-two"));

        // One channel whose mode a second client changes first.
        const QString id = keys.at(2);
        clickRow(table, id);
        channels::Detail* detail = channels->detail();
        QVERIFY(detail);
        picture(QStringLiteral("channels-one"));
        const epg::ChannelHealth before = *store->byId(id);
        const epg::ChannelMode mine =
            before.mode() == epg::CHANNEL_MODE_MANUAL ? epg::CHANNEL_MODE_REVIEW : epg::CHANNEL_MODE_MANUAL;
        const epg::ChannelMode theirs = before.mode() == epg::CHANNEL_MODE_AUTO ? epg::CHANNEL_MODE_REVIEW
                                                                                 : epg::CHANNEL_MODE_AUTO;
        detail->chooseMode(mine);
        QVERIFY(detail->confirmBar()->isVisibleTo(detail));

        auto other = GrpcEpgApi::factory(m_ca, consoleEndpoint(), epgEndpoint())({});
        const console::LoginResponse login = run(other->login(QStringLiteral("owner"), kPassword, QString()), 20000);
        other->setToken(QString::fromStdString(login.token()));
        run(other->setMode(id, theirs, before.version()), 20000);

        QTest::mouseClick(detail->confirmBar()->actionButton(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return !VeltrumOverlay::openIn(m_window.get()).isEmpty(); }));
        VeltrumOverlay* dialog = VeltrumOverlay::openIn(m_window.get()).last();
        QTest::qWait(300);
        VeltrumButton* reload = nullptr;
        for (auto* button : dialog->findChildren<VeltrumButton*>())
            if (button->label() == QLatin1String("Reload"))
                reload = button;
        QVERIFY(reload);
        QTest::mouseClick(reload, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return store->byId(id)->mode() == theirs; }));
        QVERIFY(spinUntil([&] { return channels->detail() && !channels->detail()->busy(); }));
        QCOMPARE(channels->detail()->modeControl()->value().toInt(), int(theirs));
        other->close();

        // The audit trail names the other client's change, with its JSON detail.
        m_app->context().navigation->go(Section::audit);
        QVERIFY(spinUntil([&] { return qobject_cast<AuditScreen*>(shell()->screen()) != nullptr; }));
        auto* audit = qobject_cast<AuditScreen*>(shell()->screen());
        QTest::keyClicks(audit->objectIdField()->editor(), id);
        QTest::mouseClick(audit->applyButton(), Qt::LeftButton);
        QString entryKey;
        QVERIFY(spinUntil([&] {
            for (const auto& entry : m_app->context().stores->audit()->entries())
                if (QString::fromStdString(entry.object_id()) == id && QString::fromStdString(entry.user()) == "owner")
                    entryKey = QString::number(entry.id());
            return !entryKey.isEmpty();
        }));
        clickRow(audit->table(), entryKey);
        QVERIFY(!audit->detailIsEmpty());
        QVERIFY(audit->detailText()->text() != QLatin1String("(no detail)"));
        picture(QStringLiteral("audit"));
    }

    void readOnlyUser()
    {
        startConsole();
        signIn(QStringLiteral("viewer"));
        m_app->context().navigation->go(Section::channels);
        ChannelsStore* store = m_app->context().stores->channels();
        QVERIFY(spinUntil([&] { return store->loaded() && !store->channels().isEmpty(); }));
        auto* channels = qobject_cast<ChannelsScreen*>(shell()->screen());
        QVERIFY(spinUntil([&] { return !channels->table()->displayKeys().isEmpty(); }));
        clickRow(channels->table(), channels->table()->displayKeys().first());
        QVERIFY(channels->detail());
        QVERIFY(!channels->detail()->fetchButton());
        QVERIFY(channels->detail()->readOnlyNote());
        picture(QStringLiteral("channels-read-only"));
    }
};

QTEST_MAIN(TestChannelsE2e)
#include "test_channels_e2e.moc"
