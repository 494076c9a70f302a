// Counting this process's children, for tests of programs it starts.
#pragma once

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

// Children of this process in the given states ("Z" zombies, "" any state).
inline int Children(const char* states = "") {
    int count = 0;
    const QByteArray me = QByteArray::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = stat.readAll();
        const qsizetype close = s.lastIndexOf(')');
        if (close < 0) continue;
        const QList<QByteArray> f = s.mid(close + 2).split(' ');
        if (f.size() > 1 && f[1] == me && (!*states || f[0] == states)) ++count;
    }
    return count;
}

// Waits up to `ms` until this process has no children left; the count then.
inline int WaitForNoChildren(int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (Children() > 0 && t.elapsed() < ms) QThread::msleep(20);
    return Children();
}
