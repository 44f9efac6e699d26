// The metrics endpoint against the receiver model polling the emulator: what a scrape shows, the
// requests it refuses, the addresses it will not listen on, and a crowd of clients.

#include <QtTest>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <vector>

#include "emulatorrig.h"
#include "httpexchange.h"
#include "ordinaryuser.h"
#include "ser2netserver.h"
#include "zabstractconnection.h"
#include "zmetricsservice.h"
#include "zserialportprops.h"
#include "zstartup.h"

namespace {

// name{labels} -> value, for every sample line of a scrape.
QMap<QByteArray, QByteArray> samples(const QByteArray &body)
{
    QMap<QByteArray, QByteArray> found;
    for (const QByteArray &line : body.split('\n')) {
        // The key is everything before the last space, so a label value with spaces stays whole.
        // Comment lines and lines without a space are skipped, and a repeated key keeps its later
        // value.
        const int space = line.lastIndexOf(' ');
        if (line.isEmpty() || line.startsWith('#') || space < 0)
            continue;
        found.insert(line.left(space), line.mid(space + 1));
    }
    return found;
}

// What promtool says of a scrape: nothing when it is clean.
QString promtoolComplaints(const QByteArray &body)
{
    QProcess promtool;
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start(QStringLiteral("promtool"), {QStringLiteral("check"), QStringLiteral("metrics")});
    if (!promtool.waitForStarted(30000))
        return QStringLiteral("promtool did not start (scripts/install-deps.sh installs it)");
    // The scrape goes in on standard input. Output is returned even when promtool exits 0, so any
    // warning also fails the test's comparison with an empty string.
    promtool.write(body);
    promtool.closeWriteChannel();
    promtool.waitForFinished(60000);
    const QString said = QString::fromUtf8(promtool.readAll()).trimmed();
    return promtool.exitCode() == 0 ? said : QStringLiteral("exit %1: %2").arg(promtool.exitCode()).arg(said);
}

QString loopback(int port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

} // namespace

class TestMetricsEndpoint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scrapeFollowsReceiver();
    void requests_data();
    void requests();
    void addresses_data();
    void addresses();
    void privilegedPort();
    void crowdAndSlowClients();

private:
    // One settings folder serves the whole test case, so every test function shares the same
    // settings file.
    QTemporaryDir m_settings;
};

void TestMetricsEndpoint::initTestCase()
{
    ZStartup::setIdentity();
    ZStartup::useSettingsFileIn(m_settings.path());
}

void TestMetricsEndpoint::scrapeFollowsReceiver()
{
    EmulatorRig rig;
    QVERIFY(rig.startEmulator());
    // -47.5 and 3.25 are exact in binary floating point, so the scrape's text can be compared byte
    // for byte.
    rig.emulator.setSignalPower(-47.5);
    rig.emulator.setOutputVoltage(3.25);
    rig.emulator.setLock(true);
    rig.emulator.setStatusByte(0x21); // the general alarm and the overload
    ZMetricsService service(rig.device.get());
    const int port = Ser2NetServer::freePort();
    // A port found free may be taken before setAddress binds it; the check then fails with the
    // service's own reason.
    QVERIFY2(service.setAddress(loopback(port)), qPrintable(service.lastProblem()));
    QCOMPARE(service.url(), QStringLiteral("http://127.0.0.1:%1/metrics").arg(port));

    // Before the receiver has said anything: no measurement, not even as -1.
    QMap<QByteArray, QByteArray> first = samples(HttpExchange::get(port, "/metrics").body);
    QCOMPARE(first.value("tarn_up"), QByteArray("0"));
    QVERIFY(!first.contains("tarn_signal_power_dbm"));
    QVERIFY(!first.contains("tarn_locked"));

    QVERIFY(rig.connect());
    // The alarm showing active means at least one status reply has reached the model before the
    // scrape below.
    QTRY_VERIFY_WITH_TIMEOUT(rig.device->isAlarmActive(5), 10000);
    const HttpExchange::Reply reply = HttpExchange::get(port, "/metrics");
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.head.contains("Content-Type: text/plain; version=0.0.4"));
    const QMap<QByteArray, QByteArray> got = samples(reply.body);
    QCOMPARE(got.value("tarn_up"), QByteArray("1"));
    QCOMPARE(got.value("tarn_link_open"), QByteArray("1"));
    QCOMPARE(got.value("tarn_locked"), QByteArray("1"));
    QCOMPARE(got.value("tarn_signal_power_dbm"), QByteArray("-47.5"));
    QCOMPARE(got.value("tarn_output_voltage_volts"), QByteArray("3.25"));
    // The scrape gives a thousand times the emulator's frequency value. The two are compared as
    // numbers because the text forms may differ.
    QCOMPARE(got.value("tarn_frequency_hertz").toDouble(), double(rig.emulator.frequency()) * 1000.0);
    QCOMPARE(got.value("tarn_general_alarm"), QByteArray("1"));
    QCOMPARE(got.value("tarn_overload"), QByteArray("1"));
    QCOMPARE(got.value("tarn_alarm_active{alarm=\"overload\"}"), QByteArray("1"));
    QCOMPARE(got.value("tarn_alarm_active{alarm=\"flash\"}"), QByteArray("0"));
    QVERIFY(got.contains("tarn_spectrum_peak_dbm"));
    QVERIFY(got.value("tarn_spectrum_peak_frequency_hertz").toDouble() >= 0);
    const QByteArray info = "tarn_info{device=\"TARN\",port=\"" + rig.emulator.portPath().toUtf8() + "\",version=\"2.0\"}";
    QCOMPARE(got.value(info), QByteArray("1"));
    QVERIFY(got.value("process_resident_memory_bytes").toLongLong() > 1000000);
    // Within a minute of now rather than an exact time, so a slow machine still passes.
    QVERIFY(qAbs(got.value("tarn_last_reply_timestamp_seconds").toDouble() - QDateTime::currentSecsSinceEpoch()) < 60);
    QCOMPARE(promtoolComplaints(reply.body), QString());

    // The counters move with the exchange; the scrape is counted.
    const qint64 replies = got.value("tarn_replies_total").toLongLong();
    QVERIFY(replies > 0);
    // Every get here is itself a scrape. With the first one and the one above, this makes
    // scrapes() at least 3.
    QTRY_VERIFY_WITH_TIMEOUT(samples(HttpExchange::get(port, "/metrics").body).value("tarn_replies_total").toLongLong()
                                 >= replies + 5, 10000);
    QVERIFY(service.scrapes() >= 3);
    QVERIFY(qAbs(service.lastScrapeMs() - QDateTime::currentMSecsSinceEpoch()) < 60000);

    // The receiver gone: down, its measurements left out, one loss counted, the time-outs too.
    rig.emulator.stop();
    QTRY_COMPARE_WITH_TIMEOUT(samples(HttpExchange::get(port, "/metrics").body).value("tarn_up"), QByteArray("0"), 20000);
    const QMap<QByteArray, QByteArray> down = samples(HttpExchange::get(port, "/metrics").body);
    QVERIFY(!down.contains("tarn_signal_power_dbm"));
    QVERIFY(!down.contains("tarn_spectrum_peak_dbm"));
    // One stop of the emulator makes exactly one loss. The lines below show that stopping the
    // device adds none.
    QCOMPARE(down.value("tarn_link_losses_total"), QByteArray("1"));
    QVERIFY(down.value("tarn_timeouts_total").toLongLong() + down.value("tarn_write_failures_total").toLongLong() > 0);
    // The operator's stop is no loss.
    rig.device->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.device->isStarted(), 10000);
    QCOMPARE(samples(HttpExchange::get(port, "/metrics").body).value("tarn_link_losses_total"), QByteArray("1"));
    // A port set afterwards is the one named.
    ZSerialPortProps props;
    props.name = QStringLiteral("tcp://127.0.0.1:2001");
    rig.device->connection()->setDetails(QVariant::fromValue(props));
    QTRY_VERIFY_WITH_TIMEOUT(HttpExchange::get(port, "/metrics").body.contains("port=\"tcp://127.0.0.1:2001\""), 10000);
}

void TestMetricsEndpoint::requests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status"); // 0: the server may also just close
    QTest::addColumn<QByteArray>("inHead");
    // Every row but garbage and binary ends with Connection: close, so the answer ends when the
    // server closes and raw can return.
    const QByteArray end = "Host: 127.0.0.1\r\nConnection: close\r\n\r\n";
    QTest::newRow("other path") << "GET /metricsx HTTP/1.1\r\n" + end << 404 << QByteArray();
    QTest::newRow("root") << "GET / HTTP/1.1\r\n" + end << 404 << QByteArray();
    QTest::newRow("query string") << "GET /metrics?x=1 HTTP/1.1\r\n" + end << 200 << QByteArray("version=0.0.4");
    // The five-byte body follows the empty line, as Content-Length says; the 405 must name the
    // methods allowed.
    QTest::newRow("post with body") << "POST /metrics HTTP/1.1\r\nContent-Length: 5\r\n" + end + "hello" << 405
                                    << QByteArray("Allow: GET, HEAD");
    QTest::newRow("delete") << "DELETE /metrics HTTP/1.1\r\n" + end << 405 << QByteArray("Allow: GET, HEAD");
    QTest::newRow("head") << "HEAD /metrics HTTP/1.1\r\n" + end << 200 << QByteArray("version=0.0.4");
    // Rows with status 0 accept either a status of 400 or above or a connection closed with no
    // status line.
    QTest::newRow("garbage") << QByteArray("GARBAGE\r\n\r\n") << 0 << QByteArray();
    // The length 7 is given because the bytes begin with a zero, which would end a C string at
    // once.
    QTest::newRow("binary") << QByteArray("\x00\xff\x01\r\n\r\n", 7) << 0 << QByteArray();
    QTest::newRow("huge header") << "GET /metrics HTTP/1.1\r\nX-Filler: " + QByteArray(100000, 'a') + "\r\n" + end << 0
                                 << QByteArray();
}

void TestMetricsEndpoint::requests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, inHead);
    ZMetricsServer server;
    const int port = Ser2NetServer::freePort();
    QString problem;
    QVERIFY2(server.start(ZMetricsAddress::parse(loopback(port)), &problem), qPrintable(problem));
    // Without a snapshot there would be nothing to serve; an empty one lets /metrics answer 200.
    server.publish(std::make_shared<ZMetricsSnapshot>());

    const HttpExchange::Reply reply = HttpExchange::parse(HttpExchange::raw(port, request));
    if (status != 0)
        QCOMPARE(reply.status, status);
    else
        QVERIFY2(reply.status == 0 || reply.status >= 400, reply.head.constData());
    // An empty inHead is contained in any head, so rows without one always pass here.
    QVERIFY2(reply.head.contains(inHead), reply.head.constData());
    if (request.startsWith("HEAD"))
        QCOMPARE(reply.body, QByteArray());
    // Whatever came before, the next scrape is answered.
    QCOMPARE(HttpExchange::get(port, "/metrics").status, 200);
}

void TestMetricsEndpoint::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("problem");
    const int port = Ser2NetServer::freePort();
    QTest::newRow("no port") << "127.0.0.1" << "Неверный адрес метрик";
    QTest::newRow("port 0") << ":0" << "Неверный порт";
    QTest::newRow("port 70000") << "127.0.0.1:70000" << "Неверный порт";
    QTest::newRow("name") << "localhost:9464" << "Неверный адрес метрик";
    QTest::newRow("IPv6 unbracketed") << "::1:9464" << "Неверный адрес метрик";
    QTest::newRow("bad IPv6") << "[::g]:9464" << "Неверный адрес IPv6";
    QTest::newRow("not this machine") << QStringLiteral("192.0.2.1:%1").arg(port) << "нет такого адреса";
    QTest::newRow("taken") << loopback(port) << "занят";
}

void TestMetricsEndpoint::addresses()
{
    QFETCH(QString, address);
    QFETCH(QString, problem);
    EmulatorRig rig;
    ZMetricsService service(rig.device.get());
    // An endpoint that works stays when the next text is no address.
    const int working = Ser2NetServer::freePort();
    QVERIFY(service.setAddress(loopback(working)));
    ZMetricsServer holder;
    if (QTest::currentDataTag() == QByteArray("taken"))
        QVERIFY(holder.start(ZMetricsAddress::parse(address), nullptr));
    QSignalSpy said(&service, &ZMetricsService::problem);
    QVERIFY(!service.setAddress(address));
    QCOMPARE(said.count(), 1);
    QVERIFY2(service.lastProblem().contains(problem), qPrintable(service.lastProblem()));
    // A text that parses reaches binding and, failing there, leaves nothing listening, so the get
    // on the old port sees status 0. A text that does not parse leaves the working endpoint as it
    // was.
    const bool parses = ZMetricsAddress::parse(address).isValid();
    QCOMPARE(service.isListening(), !parses);
    QCOMPARE(HttpExchange::get(working, "/metrics", 5000).status, parses ? 0 : 200);
}

void TestMetricsEndpoint::privilegedPort()
{
    // The test runs itself again as an ordinary user, since root could bind a port under 1024.
    // When this run is root, it only reports the child's result.
    const OrdinaryUser::Run run = OrdinaryUser::rerun("privilegedPort");
    if (run.unreachable)
        QSKIP("The build lies where an ordinary user may not run it");
    if (run.asRoot) {
        QVERIFY2(run.passed, qPrintable(run.output));
        return;
    }
    ZMetricsServer server;
    QString problem;
    // Port 80 lies below 1024, which an ordinary user may not bind; the reason must name that
    // limit.
    QVERIFY(!server.start(ZMetricsAddress::parse(QStringLiteral("127.0.0.1:80")), &problem));
    QVERIFY2(problem.contains("1024"), qPrintable(problem));
}

void TestMetricsEndpoint::crowdAndSlowClients()
{
    // 500 connections at once and a client that sends its request a byte at a time: the server
    // answers or refuses within its limits, the receiver is polled all along, and once the crowd
    // has gone the next scrape is answered.
    EmulatorRig rig;
    QVERIFY(rig.connect());
    ZMetricsService service(rig.device.get());
    const int port = Ser2NetServer::freePort();
    QVERIFY(service.setAddress(loopback(port)));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> crowd;
    for (int i = 0; i < 500; ++i) {
        // Non-blocking connects return at once, so the 500 open without waiting for each to be
        // accepted. None of them ever sends a byte.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        crowd.push_back(fd);
    }
    const int slow = ::socket(AF_INET, SOCK_STREAM, 0);
    // The slow client connects blocking and must succeed, because its bytes are sent next.
    QCOMPARE(::connect(slow, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // Polls are counted from before the dribble, so the check below shows polling went on while
    // the server was under load.
    const quint64 polled = rig.emulator.statusPolls();
    // No empty line ends this request, so the server never gets a whole request from this client.
    const QByteArray request = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
    // The dribble's pace is the load itself, not a wait for something to happen.
    for (const char c : request) {
        ::send(slow, &c, 1, MSG_NOSIGNAL);
        QTest::qWait(20);
    }
    QTRY_VERIFY_WITH_TIMEOUT(rig.emulator.statusPolls() > polled + 5, 20000);
    QVERIFY(rig.device->isConnected());
    for (const int fd : crowd)
        ::close(fd);
    ::close(slow);
    // Once every socket is closed, a normal scrape must succeed again within 30 s.
    QTRY_COMPARE_WITH_TIMEOUT(HttpExchange::get(port, "/metrics", 5000).status, 200, 30000);
}

QTEST_GUILESS_MAIN(TestMetricsEndpoint)
#include "tst_metricsendpoint.moc"
