/*
 * Writes a snapshot in the Prometheus text format through ZExposition: an info sample with string
 * labels, then state flags, measurements and counters. A flag with a negative state or a
 * measurement that is NaN is skipped whole, family line included, so an unknown value disappears
 * from the scrape instead of showing as zero. Counters are always written.
 */
#include "zmetricssnapshot.h"

#include <cmath>

#include "zexposition.h"

namespace {

void flag(ZExposition &out, const char *name, const char *help, int state)
{
    if (state < 0)
        return;
    out.family(name, "gauge", help);
    // Any nonzero state is written as 1.
    out.sample(name, state != 0);
}

// Templated so that float and double fields both reach std::isnan without conversion.
template <typename T>
void measurement(ZExposition &out, const char *name, const char *help, T value)
{
    if (std::isnan(value))
        return;
    out.family(name, "gauge", help);
    out.sample(name, value);
}

void counter(ZExposition &out, const char *name, const char *help, quint64 value)
{
    out.family(name, "counter", help);
    out.sample(name, value);
}

} // namespace

QByteArray ZMetricsSnapshot::render() const
{
    ZExposition out;
    ZExposition::Labels info{{"device", device}, {"port", port}, {"version", version}};
    // An empty profile adds no label, so the info series changes only when a profile is set.
    if (!profile.isEmpty())
        info.append({"profile", profile});
    out.family("tarn_info", "gauge", "The receiver model, its port and the program's version; always 1.");
    out.sample("tarn_info", quint64(1), info);

    // up and linkOpen are bools, so their flags never go negative and are always written, as 0 or
    // 1.
    flag(out, "tarn_up", "1 while the receiver answers the program's requests.", up);
    flag(out, "tarn_link_open", "1 while the program holds the receiver's port open.", linkOpen);
    flag(out, "tarn_locked", "1 while the receiver is locked on the signal.", locked);
    flag(out, "tarn_attenuator_on", "1 while the receiver's input attenuator is in.", attenuator);
    flag(out, "tarn_general_alarm", "1 while the receiver reports its general alarm.", generalAlarm);
    // The family header is written once, and only when at least one alarm has a known state, so a
    // list of only unknown alarms leaves no header without samples.
    bool anyAlarm = false;
    for (const Alarm &alarm : alarms)
        anyAlarm = anyAlarm || alarm.state >= 0;
    if (anyAlarm) {
        out.family("tarn_alarm_active", "gauge", "1 while the named alarm of the receiver is active.");
        for (const Alarm &alarm : alarms) {
            if (alarm.state >= 0)
                out.sample("tarn_alarm_active", alarm.state != 0, {{"alarm", alarm.key}});
        }
    }
    flag(out, "tarn_overload", "1 while the receiver's input is overloaded by the signal.", overload);

    measurement(out, "tarn_frequency_hertz", "Frequency the receiver is tuned to.", frequencyHertz);
    measurement(out, "tarn_signal_power_dbm", "Signal power the receiver measures, dBm.", powerDbm);
    measurement(out, "tarn_output_voltage_volts", "Receiver's output voltage.", voltageVolts);
    measurement(out, "tarn_average_power_dbm", "Average-power setting of the receiver, dBm.", averagePowerDbm);
    measurement(out, "tarn_spectrum_peak_dbm", "Highest level of the receiver's spectrum, dBm.", peakDbm);
    measurement(out, "tarn_spectrum_peak_frequency_hertz",
                "Frequency of the spectrum's highest level above the start of the band shown.", peakHertz);

    counter(out, "tarn_requests_total", "Requests written to the receiver's line.", requests);
    counter(out, "tarn_replies_total", "Replies read from the receiver's line.", replies);
    counter(out, "tarn_timeouts_total", "Requests the receiver did not answer in time.", timeouts);
    counter(out, "tarn_parse_errors_total", "Replies that did not parse or did not carry what was asked.", parseErrors);
    counter(out, "tarn_write_failures_total", "Requests that could not be written to the line.", writeFailures);
    counter(out, "tarn_link_losses_total",
            "Times the receiver stopped answering or its line went away without the operator stopping it.", linkLosses);
    // This value is NaN until the first reply, so the timestamp appears only after one.
    measurement(out, "tarn_last_reply_timestamp_seconds", "Unix time of the receiver's last reply.", lastReplySeconds);
    return out.text();
}
