#ifndef ZMETRICSSNAPSHOT_H
#define ZMETRICSSNAPSHOT_H

#include <QByteArray>
#include <QList>

#include <limits>

// What the program knows of its receiver at one moment, as the scrape thread renders it. The
// GUI thread fills a new one at every outcome of the exchange and hands it over whole; nothing
// in it refers back to the device. A measurement not received yet (or lost with the link) is
// -1 or NaN here and is left out of the scrape.
struct ZMetricsSnapshot
{
    static constexpr float NoFloat = std::numeric_limits<float>::quiet_NaN();
    static constexpr double NoDouble = std::numeric_limits<double>::quiet_NaN();

    struct Alarm
    {
        QByteArray key; // stable Latin name, the label's value
        int state = -1; // -1 not known, 0 off, 1 on
    };

    bool up = false;
    bool linkOpen = false;
    int locked = -1;
    int attenuator = -1;
    int generalAlarm = -1;
    int overload = -1;
    QList<Alarm> alarms;

    double frequencyHertz = NoDouble;
    float powerDbm = NoFloat;
    float voltageVolts = NoFloat;
    float averagePowerDbm = NoFloat;
    double peakDbm = NoDouble;
    double peakHertz = NoDouble;

    quint64 requests = 0;
    quint64 replies = 0;
    quint64 timeouts = 0;
    quint64 parseErrors = 0;
    quint64 writeFailures = 0;
    quint64 linkLosses = 0;
    double lastReplySeconds = NoDouble; // Unix time of the last reply

    QByteArray device;
    QByteArray port;
    QByteArray version;
    QByteArray profile; // empty: the default profile, no label

    // The receiver's families in the scrape format.
    QByteArray render() const;
};

#endif // ZMETRICSSNAPSHOT_H
