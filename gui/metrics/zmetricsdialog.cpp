/*
 * Shows and switches the metrics endpoint of a ZMetricsService. The constructor fills the form
 * from the service's address, and apply() hands the checkbox and text back through setAddress.
 * showState redraws the URL, the problem and the last scrape whenever the service emits
 * stateChanged, while a one-second timer refreshes only the last-scrape line. The service is held
 * by a QPointer, so every method that uses it returns quietly once it is gone.
 */
#include "zmetricsdialog.h"
#include "ui_zmetricsdialog.h"

#include <QDateTime>
#include <QPushButton>

#include "zmetricsservice.h"

ZMetricsDialog::ZMetricsDialog(ZMetricsService *service, QWidget *parent)
    : QDialog(parent), form(new Ui::ZMetricsDialog), m_service(service)
{
    form->setupUi(this);
    QPalette problemPalette = form->label_problem->palette();
    problemPalette.setColor(QPalette::WindowText, QColor(190, 0, 0));
    form->label_problem->setPalette(problemPalette);

    const QString address = service->address();
    form->checkBox_enabled->setChecked(!address.isEmpty());
    // An empty address means the endpoint is off: the field still offers DefaultAddress, greyed
    // out until the box is ticked.
    form->lineEdit_address->setText(address.isEmpty() ? QString::fromLatin1(DefaultAddress) : address);
    form->lineEdit_address->setEnabled(!address.isEmpty());
    connect(form->checkBox_enabled, &QCheckBox::toggled, form->lineEdit_address, &QWidget::setEnabled);

    form->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    form->buttonBox->button(QDialogButtonBox::Apply)->setText(tr("Применить"));
    form->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    connect(form->buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { apply(); });
    // OK closes only when apply() succeeded; a refused address keeps the dialog open with the
    // reason shown by showProblem.
    connect(form->buttonBox, &QDialogButtonBox::accepted, this, [this] {
        if (apply())
            accept();
    });
    connect(form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(service, &ZMetricsService::stateChanged, this, &ZMetricsDialog::showState);

    m_clock.setParent(this);
    connect(&m_clock, &QTimer::timeout, this, &ZMetricsDialog::showLastScrape);
    // Redraws the last-scrape line every second, apart from any stateChanged, so the time and
    // count keep up while the dialog stays open.
    m_clock.start(1000);
    showState();
}

ZMetricsDialog::~ZMetricsDialog()
{
    delete form;
}

bool ZMetricsDialog::apply()
{
    if (!m_service)
        return false;
    // An unticked box sends an empty address, the same value the constructor reads as "switched
    // off".
    const QString address = form->checkBox_enabled->isChecked() ? form->lineEdit_address->text().trimmed() : QString();
    const bool ok = m_service->setAddress(address);
    // A refused text changes nothing in the service, so nothing else would say why.
    showState();
    if (!ok)
        showProblem(m_service->lastProblem());
    return ok;
}

void ZMetricsDialog::showState()
{
    if (!m_service)
        return;
    const QString url = m_service->url();
    form->label_url->setText(url.isEmpty() ? tr("—") : url);
    showProblem(m_service->lastProblem());
    showLastScrape();
}

void ZMetricsDialog::showLastScrape()
{
    if (!m_service)
        return;
    // A value of 0 stands for "never scraped"; it is only looked at while the service listens.
    const qint64 last = m_service->lastScrapeMs();
    if (!m_service->isListening())
        form->label_lastScrape->setText(tr("метрики выключены"));
    else if (last == 0)
        form->label_lastScrape->setText(tr("ещё не опрашивали"));
    else
        form->label_lastScrape->setText(tr("%1 (всего %2)")
                                            .arg(QDateTime::fromMSecsSinceEpoch(last).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")))
                                            .arg(m_service->scrapes()));
}

void ZMetricsDialog::showProblem(const QString &text)
{
    form->label_problem->setText(text);
    // A reason of two lines makes the dialog taller rather than squeezing the fields.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    if (needed > height())
        resize(width(), needed);
}
