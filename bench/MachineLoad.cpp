/*
 * Reads Linux's /proc/loadavg afresh on each call, trimmed to fit within a printed line.
 */
#include "bench/MachineLoad.h"

#include <QFile>

namespace Quillory {

QString MachineLoad::averages()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QStringLiteral("?");
}

} // namespace Quillory
