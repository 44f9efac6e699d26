// The metrics dialog as the operator uses it from the main window: switching the endpoint on at
// an address typed in, a refused address, switching it off; and a failure at start-up said in
// the window's status bar.

#include <QtTest>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

#include "emulatorrig.h"
#include "httpexchange.h"
#include "ser2netserver.h"
#include "tarnwindow.h"
#include "zmetricsdialog.h"
#include "zmetricsservice.h"
#include "zstartup.h"

namespace {

QString storedAddress()
{
    std::unique_ptr<QSettings> settings(ZStartup::openSettings());
    return settings->value(QLatin1String(ZMetricsService::SettingsKey), QStringLiteral("unset")).toString();
}

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestZMetricsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switchedFromTheWindow();
    void failureAtStartInStatusBar();

private:
    QTemporaryDir m_settings;
};

void TestZMetricsDialog::initTestCase()
{
    ZStartup::setIdentity();
    ZStartup::useSettingsFileIn(m_settings.path());
}

void TestZMetricsDialog::switchedFromTheWindow()
{
    EmulatorRig rig;
    ZMetricsService service(rig.device.get());
    TarnWindow window;
    window.setDevice(rig.device.get());
    window.setMetrics(&service);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAction *action = window.findChild<QAction *>(QStringLiteral("action_metrics"));
    QVERIFY(action && action->isEnabled());
    action->trigger();
    auto *dialog = window.findChild<ZMetricsDialog *>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *enabled = dialog->findChild<QCheckBox *>(QStringLiteral("checkBox_enabled"));
    auto *address = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_address"));
    auto *url = dialog->findChild<QLabel *>(QStringLiteral("label_url"));
    auto *problem = dialog->findChild<QLabel *>(QStringLiteral("label_problem"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(!enabled->isChecked());
    QVERIFY(!address->isEnabled());

    // On, at an address typed in: listening at once, kept in the settings, its URL shown.
    QTest::mouseClick(enabled, Qt::LeftButton, {}, QPoint(8, enabled->height() / 2));
    QVERIFY(address->isEnabled());
    const int port = Ser2NetServer::freePort();
    const QString where = QStringLiteral("127.0.0.1:%1").arg(port);
    typeInto(address, where);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Apply), Qt::LeftButton);
    QVERIFY(service.isListening());
    QCOMPARE(storedAddress(), where);
    QCOMPARE(url->text(), QStringLiteral("http://%1/metrics").arg(where));
    QCOMPARE(HttpExchange::get(port, "/metrics").status, 200);

    // No address: the reason in the dialog, which stays; the endpoint and the settings as they were.
    typeInto(address, QStringLiteral("127.0.0.1"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QVERIFY2(problem->text().contains(QStringLiteral("Неверный адрес метрик")), qPrintable(problem->text()));
    QVERIFY(service.isListening());
    QCOMPARE(storedAddress(), where);
    // Mended: the reason goes, the endpoint listens on.
    typeInto(address, where);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Apply), Qt::LeftButton);
    QCOMPARE(problem->text(), QString());
    QVERIFY(service.isListening());

    // Off: nothing listens, the key is empty, the dialog goes.
    QTest::mouseClick(enabled, Qt::LeftButton, {}, QPoint(8, enabled->height() / 2));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(!window.findChild<ZMetricsDialog *>());
    QVERIFY(!service.isListening());
    QCOMPARE(storedAddress(), QString());
    QCOMPARE(HttpExchange::get(port, "/metrics", 5000).status, 0);
}

void TestZMetricsDialog::failureAtStartInStatusBar()
{
    EmulatorRig rig;
    ZMetricsServer holder;
    const int port = Ser2NetServer::freePort();
    QVERIFY(holder.start(ZMetricsAddress::parse(QStringLiteral("127.0.0.1:%1").arg(port)), nullptr));
    {
        std::unique_ptr<QSettings> settings(ZStartup::openSettings());
        settings->setValue(QLatin1String(ZMetricsService::SettingsKey), QStringLiteral("127.0.0.1:%1").arg(port));
    }
    ZMetricsService service(rig.device.get());
    QVERIFY(!service.applySettings());
    TarnWindow window;
    window.setDevice(rig.device.get());
    window.setMetrics(&service);
    QVERIFY2(window.statusBar()->currentMessage().contains(QStringLiteral("занят")),
             qPrintable(window.statusBar()->currentMessage()));
    // The dialog opened then says the same.
    window.findChild<QAction *>(QStringLiteral("action_metrics"))->trigger();
    auto *dialog = window.findChild<ZMetricsDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("label_problem"))->text(), service.lastProblem());
}

QTEST_MAIN(TestZMetricsDialog)
#include "tst_zmetricsdialog.moc"
