/*
 * Finds the program folder afresh on each call, from the environment override, Qt or the /proc
 * link, and resolves relative names against it.
 */
#include "platform/program_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

QString ProgramDir() {
    const QByteArray forced = qgetenv("QP_PROGRAM_DIR");
    if (!forced.isEmpty()) return QDir(QString::fromLocal8Bit(forced)).absolutePath();
    // Qt can answer only once an application object exists; earlier callers get the /proc path.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}

QString ProgramFile(const QString& relative) {
    return QDir(ProgramDir()).filePath(relative);
}

}  // namespace platform
