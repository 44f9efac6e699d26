/*
 * Reads another process's state from /proc on Linux. signalMask picks one hexadecimal mask line
 * out of /proc/<pid>/status, and waitForTermination polls it for the SIGTERM bit until that bit
 * shows blocked or caught. holdsOpen compares the targets of the process's descriptor links with a
 * file's canonical path. endServer stops a QProcess the test started, first with SIGTERM and then
 * with SIGKILL.
 */
#include "procstatus.h"

#include <QProcess>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

namespace ProcStatus {

quint64 signalMask(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The first line that starts with the field wins; a process that is gone or lacks the field
    // gives 0, which reads as no signal set.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toULongLong(nullptr, 16);
    return 0;
}

bool holdsOpen(qint64 pid, const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)) == target)
            return true;
    return false;
}

Termination waitForTermination(qint64 pid, int timeoutMs)
{
    // SIGTERM is 15 on Linux, so the bit is 1 << 14, 0x4000.
    const quint64 bit = quint64(1) << (SIGTERM - 1);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (signalMask(pid, "SigBlk:") & bit)
            return Termination::Blocked;
        if (signalMask(pid, "SigCgt:") & bit)
            return Termination::Caught;
        QThread::usleep(100);
    }
    return Termination::Unseen;
}

void endServer(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(30000);
    }
}

} // namespace ProcStatus
