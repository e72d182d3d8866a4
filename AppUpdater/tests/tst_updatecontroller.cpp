#include "AppUpdater.h"
#include "UpdateConfiguration.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

const QString goodKey = QString::fromLatin1(QByteArray(32, '\x11').toBase64());

QVariantMap info(const QVariant &feed, const QVariant &key = goodKey)
{
    QVariantMap map;
    if (feed.isValid())
        map.insert(u"SUFeedURL"_s, feed);
    if (key.isValid())
        map.insert(u"SUPublicEDKey"_s, key);
    return map;
}

/// An engine that records what it was asked and reports what the test says.
class ScriptedEngine : public UpdateEngine
{
public:
    struct Log
    {
        int starts = 0;
        int userChecks = 0;
        int backgroundChecks = 0;
        std::optional<UpdateError> startError;
        bool automatic = false;
        bool canCheck = false;
        Observer canCheckObserver;
        Observer automaticObserver;
        UpdateEngineDelegate *delegate = nullptr;
    };

    explicit ScriptedEngine(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {
    }

    std::optional<UpdateError> start() override
    {
        ++m_log->starts;
        return m_log->startError;
    }
    bool canCheckForUpdates() const override { return m_log->canCheck; }
    bool automaticallyChecksForUpdates() const override { return m_log->automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { m_log->automatic = enabled; }
    void checkForUpdates() override { ++m_log->userChecks; }
    void checkForUpdatesInBackground() override { ++m_log->backgroundChecks; }
    void observeCanCheckForUpdates(Observer observer) override
    {
        m_log->canCheckObserver = observer;
        observer(m_log->canCheck);
    }
    void observeAutomaticallyChecksForUpdates(Observer observer) override { m_log->automaticObserver = observer; }

private:
    std::shared_ptr<Log> m_log;
};

UpdateEngineFactory scripted(std::shared_ptr<ScriptedEngine::Log> log)
{
    return [log](const AppBundle &, const UpdateConfiguration &, UpdateEngineDelegate &delegate) {
        log->delegate = &delegate;
        return std::make_unique<ScriptedEngine>(log);
    };
}

AppBundle configuredBundle()
{
    return AppBundle{info(u"https://updates.example.org/feed.xml"_s), std::nullopt};
}

} // namespace

class TestUpdateController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configurationRules_data()
    {
        QTest::addColumn<QVariantMap>("information");
        QTest::addColumn<bool>("configured");

        QTest::newRow("complete") << info(u"https://updates.example.org/lumora/feed.xml"_s) << true;
        QTest::newRow("with port and query") << info(u"https://127.0.0.1:8443/feed.xml?channel=beta"_s) << true;
        QTest::newRow("plain http") << info(u"http://updates.example.org/feed.xml"_s) << false;
        QTest::newRow("upper-case scheme") << info(u"HTTPS://updates.example.org/feed.xml"_s) << false;
        QTest::newRow("other scheme") << info(u"ftp://updates.example.org/feed.xml"_s) << false;
        QTest::newRow("no scheme") << info(u"updates.example.org/feed.xml"_s) << false;
        QTest::newRow("empty host") << info(u"https:///feed.xml"_s) << false;
        QTest::newRow("user name") << info(u"https://user@updates.example.org/feed.xml"_s) << false;
        QTest::newRow("user and password") << info(u"https://user:secret@updates.example.org/feed.xml"_s) << false;
        QTest::newRow("password only") << info(u"https://:secret@updates.example.org/feed.xml"_s) << false;
        QTest::newRow("not a URL") << info(u"https://exa mple.org/feed.xml"_s) << false;
        QTest::newRow("empty feed") << info(u""_s) << false;
        QTest::newRow("feed missing") << info(QVariant()) << false;
        QTest::newRow("feed not text") << info(QUrl(u"https://updates.example.org/feed.xml"_s)) << false;
        QTest::newRow("key missing") << info(u"https://updates.example.org/"_s, QVariant()) << false;
        QTest::newRow("key of 31 bytes") << info(u"https://updates.example.org/"_s,
                                                 QString::fromLatin1(QByteArray(31, '\x22').toBase64()))
                                         << false;
        QTest::newRow("key of 33 bytes") << info(u"https://updates.example.org/"_s,
                                                 QString::fromLatin1(QByteArray(33, '\x22').toBase64()))
                                         << false;
        QTest::newRow("key not base64") << info(u"https://updates.example.org/"_s,
                                                u"not*base64!not*base64!not*base64!not*base64!"_s)
                                        << false;
        QTest::newRow("key url-safe alphabet")
            << info(u"https://updates.example.org/"_s,
                    QString::fromLatin1(QByteArray(32, '\xfb').toBase64(QByteArray::Base64UrlEncoding)))
            << false;
        QTest::newRow("key without padding") << info(u"https://updates.example.org/"_s, goodKey.chopped(1)) << false;
        QTest::newRow("key with white space")
            << info(u"https://updates.example.org/"_s, QString(goodKey.left(20) + u"\n"_s + goodKey.mid(20))) << false;
        QTest::newRow("key not text") << info(u"https://updates.example.org/"_s, QByteArray(32, '\x11')) << false;
    }
    void configurationRules()
    {
        QFETCH(QVariantMap, information);
        QFETCH(bool, configured);
        const std::optional<UpdateConfiguration> configuration = UpdateConfiguration::fromInfo(information);
        QCOMPARE(configuration.has_value(), configured);
        if (configuration) {
            QCOMPARE(configuration->feedURL.toString(), information.value(u"SUFeedURL"_s).toString());
            QCOMPARE(configuration->publicKey, goodKey);
            QCOMPARE(configuration->publicKeyBytes(), QByteArray(32, '\x11'));
        }
    }
    void withoutConfigurationStaysInert()
    {
        auto log = std::make_shared<ScriptedEngine::Log>();
        AppUpdater updater(AppBundle{info(u"http://updates.example.org/feed.xml"_s), std::nullopt}, scripted(log));
        QVERIFY(!updater.hasEngine());
        QCOMPARE(updater.configurationError(), u"Updates are not configured for this build."_s);
        QVERIFY(!log->delegate);

        QSignalSpy automatic(&updater, &AppUpdater::automaticallyChecksForUpdatesChanged);
        updater.start();
        updater.checkForUpdates();
        updater.setAutomaticallyChecksForUpdates(true);
        QVERIFY(!updater.automaticallyChecksForUpdates());
        QVERIFY(!updater.canCheckForUpdates());
        QCOMPARE(automatic.count(), 0);
        QCOMPARE(log->starts, 0);

        // The build's own bundle carries no feed by default.
        AppUpdater shipped;
        QVERIFY(!shipped.hasEngine());
        QCOMPARE(shipped.configurationError(), u"Updates are not configured for this build."_s);
    }
    void startsOnce()
    {
        auto log = std::make_shared<ScriptedEngine::Log>();
        log->automatic = true;
        AppUpdater updater(configuredBundle(), scripted(log));
        QVERIFY(updater.hasEngine());
        QCOMPARE(updater.configurationError(), QString());
        updater.start();
        updater.start();
        QCOMPARE(log->starts, 1);
        QCOMPARE(log->backgroundChecks, 1);

        auto manual = std::make_shared<ScriptedEngine::Log>();
        AppUpdater quiet(configuredBundle(), scripted(manual));
        quiet.start();
        QCOMPARE(manual->starts, 1);
        QCOMPARE(manual->backgroundChecks, 0);
    }
    void failedStartCanBeRetried()
    {
        auto log = std::make_shared<ScriptedEngine::Log>();
        log->startError = UpdateError{u"engine"_s, 7, u"The engine could not start."_s};
        AppUpdater updater(configuredBundle(), scripted(log));
        QSignalSpy errors(&updater, &AppUpdater::configurationErrorChanged);
        updater.start();
        QCOMPARE(updater.configurationError(), u"The engine could not start."_s);
        QCOMPARE(errors.count(), 1);
        log->startError.reset();
        updater.start();
        updater.start();
        QCOMPARE(log->starts, 2);
    }
    void checksOnlyWhileAllowed()
    {
        auto log = std::make_shared<ScriptedEngine::Log>();
        AppUpdater updater(configuredBundle(), scripted(log));
        updater.start();
        updater.checkForUpdates();
        QCOMPARE(log->userChecks, 0);

        // The engine says it can check: the published value follows on the
        // main thread, and only then do checks go through.
        log->canCheck = true;
        log->canCheckObserver(true);
        QVERIFY(!updater.canCheckForUpdates());
        QSignalSpy changed(&updater, &AppUpdater::canCheckForUpdatesChanged);
        QTRY_VERIFY_WITH_TIMEOUT(updater.canCheckForUpdates(), 5000);
        QCOMPARE(changed.count(), 1);
        updater.checkForUpdates();
        QCOMPARE(log->userChecks, 1);

        log->canCheckObserver(false);
        QTRY_VERIFY_WITH_TIMEOUT(!updater.canCheckForUpdates(), 5000);
        updater.checkForUpdates();
        QCOMPARE(log->userChecks, 1);
    }
    void observationsReachTheMainThread()
    {
        auto log = std::make_shared<ScriptedEngine::Log>();
        auto updater = std::make_unique<AppUpdater>(configuredBundle(), scripted(log));
        QSignalSpy changed(updater.get(), &AppUpdater::canCheckForUpdatesChanged);

        // A report from another thread lands on the main thread.
        std::unique_ptr<QThread> thread(QThread::create([observer = log->canCheckObserver] { observer(true); }));
        thread->start();
        QVERIFY(thread->wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(updater->canCheckForUpdates(), 5000);

        // A report that arrives after the controller is gone is dropped.
        const auto observer = log->canCheckObserver;
        const auto automaticObserver = log->automaticObserver;
        observer(false);
        updater.reset();
        observer(true);
        automaticObserver(true);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
    }
    void automaticChecksSetting()
    {
        auto log = std::make_shared<ScriptedEngine::Log>();
        AppUpdater updater(configuredBundle(), scripted(log));
        QSignalSpy changed(&updater, &AppUpdater::automaticallyChecksForUpdatesChanged);
        bool valueWhenAnnounced = true;
        connect(&updater, &AppUpdater::automaticallyChecksForUpdatesChanged, this,
                [&] { valueWhenAnnounced = log->automatic; });

        updater.setAutomaticallyChecksForUpdates(true);
        QVERIFY(log->automatic);
        QVERIFY(updater.automaticallyChecksForUpdates());
        QCOMPARE(changed.count(), 1);
        // Observers hear of the change before the engine gets the value.
        QVERIFY(!valueWhenAnnounced);
        updater.setAutomaticallyChecksForUpdates(true);
        QCOMPARE(changed.count(), 1);

        // A change made by the engine itself is announced too.
        log->automatic = false;
        log->automaticObserver(false);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 5000);
        QVERIFY(!updater.automaticallyChecksForUpdates());
    }
    void installingCycleAndVeto()
    {
        auto log = std::make_shared<ScriptedEngine::Log>();
        AppUpdater updater(configuredBundle(), scripted(log));
        UpdateEngineDelegate &delegate = *log->delegate;
        QSignalSpy installing(&updater, &AppUpdater::isInstallingUpdateChanged);
        const UpdateItem item{u"20270101000000"_s, u"0.2"_s, {}, {}, {}, {}, {}};

        QVERIFY(!updater.isInstallingUpdate());
        delegate.willInstallUpdate(item);
        QVERIFY(updater.isInstallingUpdate());
        delegate.didFinishUpdateCycle(UpdateCheck::userInitiated, std::nullopt);
        QVERIFY(!updater.isInstallingUpdate());
        delegate.willRelaunchApplication();
        QVERIFY(updater.isInstallingUpdate());
        delegate.willRelaunchApplication();
        delegate.didAbortWithError(UpdateError{u"x"_s, 2, u"broken"_s});
        QVERIFY(!updater.isInstallingUpdate());
        QCOMPARE(installing.count(), 4);

        QCOMPARE(delegate.shouldProceedWithUpdate(item, UpdateCheck::background), std::nullopt);
        updater.installationBlockReason = [] { return std::optional<QString>(); };
        QCOMPARE(delegate.shouldProceedWithUpdate(item, UpdateCheck::background), std::nullopt);
        updater.installationBlockReason = [] { return std::optional<QString>(u"A light show is running."_s); };
        QCOMPARE(delegate.shouldProceedWithUpdate(item, UpdateCheck::userInitiated),
                 (UpdateError{u"AppUpdater.Installation"_s, 1, u"A light show is running."_s}));

        QCOMPARE(delegate.versionDisplayer(), updater.standardUserDriverRequestsVersionDisplayer());
    }
    // Which builds read as a date is AppVersionDisplay's rule, tested with it;
    // here only how the update's and the bundle's versions are put together.
    void versionDisplay()
    {
        const BuildVersionDisplay display(QTimeZone(3600));
        const UpdateItem update{u"20261231230000"_s, u"0.3"_s, {}, {}, {}, {}, {}};
        QString bundleVersion = u"0.2"_s;
        QCOMPARE(display.formatUpdateDisplayVersion(update, bundleVersion, u"1.2.3"_s), u"0.3 (2027-01-01 00:00:00)"_s);
        QCOMPARE(bundleVersion, u"0.2 (1.2.3)"_s);
        QCOMPARE(display.formatBundleDisplayVersion(u"0.2"_s, u"20260101000000"_s), u"0.2 (2026-01-01 01:00:00)"_s);
    }
};

QTEST_GUILESS_MAIN(TestUpdateController)
#include "tst_updatecontroller.moc"
