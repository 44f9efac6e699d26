#ifndef ZMETRICSDIALOG_H
#define ZMETRICSDIALOG_H

#include <QDialog>
#include <QPointer>
#include <QTimer>

class ZMetricsService;

namespace Ui {
class ZMetricsDialog;
}

// Where a station's Prometheus scrapes this program: the endpoint on or off and its address,
// the URL to put in Prometheus's configuration, when it was scraped last, and why it does not
// listen when it cannot. "Применить" and "OK" switch the endpoint at once and keep the address
// in the settings file; a refused address keeps the dialog open with the reason.
class ZMetricsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ZMetricsDialog(ZMetricsService *service, QWidget *parent = nullptr);
    ~ZMetricsDialog() override;

    static constexpr char DefaultAddress[] = "127.0.0.1:9464";

private:
    bool apply();
    void showState();
    void showProblem(const QString &text);
    void showLastScrape();

    Ui::ZMetricsDialog *form;
    QPointer<ZMetricsService> m_service;
    QTimer m_clock;
};

#endif // ZMETRICSDIALOG_H
