#pragma once
// The process's resident memory, from /proc (Linux); -1 where it cannot be read.
#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace lumaflux::test {

inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

} // namespace lumaflux::test
