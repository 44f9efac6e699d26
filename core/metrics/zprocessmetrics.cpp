#include "zprocessmetrics.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "zexposition.h"

namespace {

// A whole small /proc file; empty when it cannot be read.
QByteArray readProcFile(const char *path)
{
    QByteArray text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, int(n));
    }
    ::close(fd);
    return text;
}

// The Unix time the machine booted, from /proc/stat's "btime" line; -1 when not found.
long long bootTime()
{
    const QByteArray stat = readProcFile("/proc/stat");
    const int at = stat.indexOf("\nbtime ");
    if (at < 0)
        return -1;
    const int end = stat.indexOf('\n', at + 1);
    return stat.mid(at + 7, end - at - 7).trimmed().toLongLong();
}

int openDescriptors()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    // The directory's own descriptor was counted too.
    return count - 1;
}

} // namespace

void ZProcessMetrics::write(ZExposition &out)
{
    // /proc/self/stat: the command's name is in parentheses and may hold spaces; the fields
    // are counted from the last closing one. Field 14 is utime, 15 stime, 22 starttime (clock
    // ticks after boot), 23 vsize (bytes), 24 rss (pages).
    const QByteArray stat = readProcFile("/proc/self/stat");
    const int close = stat.lastIndexOf(')');
    const QList<QByteArray> fields = close < 0 ? QList<QByteArray>() : stat.mid(close + 2).split(' ');
    const auto field = [&fields](int number) { return fields.value(number - 3).toULongLong(); };
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    const double pageSize = double(::sysconf(_SC_PAGESIZE));
    if (fields.size() >= 22 && ticks > 0) {
        out.family("process_cpu_seconds_total", "counter", "Total user and system CPU time spent in seconds.");
        out.sample("process_cpu_seconds_total", double(field(14) + field(15)) / ticks);
        out.family("process_virtual_memory_bytes", "gauge", "Virtual memory size in bytes.");
        out.sample("process_virtual_memory_bytes", quint64(field(23)));
        out.family("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
        out.sample("process_resident_memory_bytes", quint64(double(field(24)) * pageSize));
        const long long boot = bootTime();
        if (boot >= 0) {
            out.family("process_start_time_seconds", "gauge", "Start time of the process since unix epoch in seconds.");
            out.sample("process_start_time_seconds", double(boot) + double(field(22)) / ticks);
        }
    }
    const int fds = openDescriptors();
    if (fds >= 0) {
        out.family("process_open_fds", "gauge", "Number of open file descriptors.");
        out.sample("process_open_fds", quint64(fds));
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        out.family("process_max_fds", "gauge", "Maximum number of open file descriptors.");
        out.sample("process_max_fds", quint64(limit.rlim_cur));
    }
}
