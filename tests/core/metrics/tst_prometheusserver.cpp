// A real Prometheus scraping the endpoint of the receiver model that polls the emulator: the
// server holds the receiver's values, and sees it go down when the emulator stops.

#include <QtTest>

#include "emulatorrig.h"
#include "prometheusserver.h"
#include "ser2netserver.h"
#include "zmetricsservice.h"
#include "zstartup.h"

class TestPrometheusServer : public QObject
{
    Q_OBJECT

private slots:
    void holdsTheReceiversValues();
};

void TestPrometheusServer::holdsTheReceiversValues()
{
    QTemporaryDir settings;
    ZStartup::setIdentity();
    ZStartup::useSettingsFileIn(settings.path());
    EmulatorRig rig;
    QVERIFY(rig.startEmulator());
    rig.emulator.setSignalPower(-53.25);
    QVERIFY(rig.connect());
    ZMetricsService service(rig.device.get());
    const int port = Ser2NetServer::freePort();
    QVERIFY2(service.setAddress(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(service.lastProblem()));

    PrometheusServer prometheus({QStringLiteral("127.0.0.1:%1").arg(port)});
    QVERIFY(prometheus.start());
    QTRY_COMPARE_WITH_TIMEOUT(prometheus.value(QStringLiteral("tarn_signal_power_dbm")), QStringLiteral("-53.25"), 60000);
    QCOMPARE(prometheus.value(QStringLiteral("up{job=\"tarncontrol\"}")), QStringLiteral("1"));
    QCOMPARE(prometheus.value(QStringLiteral("tarn_up")), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(prometheus.value(QStringLiteral("rate(tarn_replies_total[5s])")).toDouble() > 1.0, 60000);
    QVERIFY(service.scrapes() >= 2);

    rig.emulator.stop();
    QTRY_COMPARE_WITH_TIMEOUT(prometheus.value(QStringLiteral("tarn_up")), QStringLiteral("0"), 60000);
    // Gone from the scrape, the last power is no longer the receiver's present value.
    QTRY_COMPARE_WITH_TIMEOUT(prometheus.value(QStringLiteral("tarn_signal_power_dbm")), QString(), 60000);
    QCOMPARE(prometheus.value(QStringLiteral("tarn_link_losses_total")), QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestPrometheusServer)
#include "tst_prometheusserver.moc"
