#ifndef SCRAPELOAD_H
#define SCRAPELOAD_H

// A station's Prometheus as the benchmarks play it: a process of its own that scrapes the
// metrics endpoint at a steady rate, so that its own CPU time is not the program's.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

// Forks a child that GETs /metrics on the loopback `port` `perSecond` times a second for
// `seconds`, each on a connection of its own, reading every answer to its end; the child's pid.
// The child makes system calls only (the parent has threads).
inline pid_t startScraper(int port, int perSecond, double seconds)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    static const char request[] = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const long periodNs = 1000000000L / perSecond;
    for (long n = 0;; ++n) {
        timespec due = start;
        due.tv_sec += time_t((n * periodNs) / 1000000000L);
        due.tv_nsec += (n * periodNs) % 1000000000L;
        if (due.tv_nsec >= 1000000000L) {
            due.tv_sec += 1;
            due.tv_nsec -= 1000000000L;
        }
        if (double(due.tv_sec - start.tv_sec) + double(due.tv_nsec - start.tv_nsec) / 1e9 > seconds)
            break;
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
            char buffer[8192];
            while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
        }
        ::close(fd);
    }
    ::_exit(0);
}

#endif // SCRAPELOAD_H
