// The configuration and the large-stack thread it is built on.
#include "host/app_config.h"

#include <QTest>
#include <QThread>

#include <pthread.h>

using namespace lumaflux;

// Checks that a configuration comes back either whole or as an error with a reason, that version
// text is read strictly, and that a job can run on a separate thread with a large stack. The tests
// share no state, so their order is free. A failed QVERIFY or QCOMPARE leaves its method at once,
// which is why a result is checked before it is dereferenced.
class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void semanticVersions_data();
    void semanticVersions();
    void configurationHoldsTheWindowSettings();
    void badBuildInfoFailsWithAReason();
    void jobRunsOnAnotherThreadWithAnEightMebibyteStack();
};

void TestAppConfig::semanticVersions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("0.1.0") << "0.1.0" << true;
    QTest::newRow("10.20.30") << "10.20.30" << true;
    QTest::newRow("two parts") << "0.1" << false;
    QTest::newRow("leading zero") << "0.01.0" << false;
    QTest::newRow("letters") << "0.1.x" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAppConfig::semanticVersions()
{
    QFETCH(QString, text);
    QTEST(parseSemanticVersion(text).has_value(), "valid");
}

void TestAppConfig::configurationHoldsTheWindowSettings()
{
    const ConfigResult result = buildConfiguration();
    QVERIFY(result.config);
    const AppConfig& config = *result.config;
    QCOMPARE(config.productName, QStringLiteral("lumaflux-radur"));
    QCOMPARE(config.identifier, QStringLiteral("lumaflux.radur"));
    QCOMPARE(config.version.minor, 1);
    QCOMPARE(config.window.label, QStringLiteral("main"));
    QCOMPARE(config.window.title, QStringLiteral("lumaflux-radur"));
    QCOMPARE(config.window.innerSize, QSize(1280, 720));
    QVERIFY(config.window.resizable && config.window.decorations && config.window.visible);
    QVERIFY(!config.window.maximized && !config.window.fullScreen && !config.window.alwaysOnTop);
}

void TestAppConfig::badBuildInfoFailsWithAReason()
{
    // Only the version text is replaced. "one" is no three-part number, so no config may come
    // back, and the error must quote the text.
    BuildInfo info;
    info.versionText = QStringLiteral("one");
    const ConfigResult result = buildConfiguration(info);
    QVERIFY(!result.config);
    QVERIFY(result.error.contains(u"one"));
}

void TestAppConfig::jobRunsOnAnotherThreadWithAnEightMebibyteStack()
{
    size_t stackSize = 0;
    bool otherThread = false;
    char name[32] = {};
    const pthread_t caller = pthread_self();
    const int error = runOnLargeStackThread([&] {
        // The attributes are read from inside the job, since they describe the running thread;
        // pthread_getattr_np allocates, hence the destroy.
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stackSize);
        pthread_attr_destroy(&attributes);
        otherThread = !pthread_equal(pthread_self(), caller);
        pthread_getname_np(pthread_self(), name, sizeof name);
        // Deep use of the stack that a small default stack could not take.
        volatile char block[6 * 1024 * 1024];
        // Writing both ends reaches across the whole 6 MiB; volatile keeps the writes from being
        // dropped.
        block[0] = 1;
        block[sizeof block - 1] = 1;
    });
    // The captured locals are read here without a lock, so the call must return only after the job
    // has ended.
    QCOMPARE(error, 0);
    QVERIFY(otherThread);
    QCOMPARE(stackSize, size_t(8 * 1024 * 1024));
    QCOMPARE(QByteArray(name), QByteArray("config"));
}

QTEST_APPLESS_MAIN(TestAppConfig)
#include "test_app_config.moc"
