#ifndef ZPROCESSMETRICS_H
#define ZPROCESSMETRICS_H

class ZExposition;

// The process's own figures every Prometheus client exports under the same names: CPU time,
// memory, start time and file descriptors, read from /proc at each scrape (a few small reads,
// on the scrape's thread).
class ZProcessMetrics
{
public:
    static void write(ZExposition &out);
};

#endif // ZPROCESSMETRICS_H
