#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "platform/process_start.h"

using namespace platform;

namespace {

// Waits for `path` to appear (the started program writes it last).
QByteArray WaitForFile(const QString& path, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QFile f(path);
        if (f.exists() && f.open(QIODevice::ReadOnly)) return f.readAll();
        QThread::msleep(20);
    }
    return {};
}

// Children of this process that have ended but were not reaped.
// Children of this process in the given states ("Z" zombies, "" any state).
int Children(const char* states = "") {
    int count = 0;
    const QString me = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = stat.readAll();
        const qsizetype close = s.lastIndexOf(')');
        if (close < 0) continue;
        const QList<QByteArray> f = s.mid(close + 2).split(' ');
        if (f.size() > 1 && f[1] == me.toLatin1() && (!*states || f[0] == states)) ++count;
    }
    return count;
}

}  // namespace

// The recording script writes its arguments NUL-separated, its folder and one
// variable of its environment, then renames the file into place.
TEST(StartProgram, PassesEachArgumentWhole) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString script = tmp.filePath(QStringLiteral("record args.exe"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "#!/bin/sh\n"
            "out=\"$QP_TEST_RECORD\"\n"
            "{ printf '%s\\0' \"$0\" \"$#\" \"$@\"; pwd; } > \"$out.tmp\"\n"
            "mv \"$out.tmp\" \"$out\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString record = tmp.filePath(QStringLiteral("record"));
    const QString marker = tmp.filePath(QStringLiteral("pwned"));
    qputenv("QP_TEST_RECORD", QFile::encodeName(record));
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));

    const QString caption =
        QStringLiteral("C:\\My Files\\a \"b\" 'c'; touch %1 $(touch %1) `touch %1` & ä")
            .arg(marker);
    const bool started = StartProgram(script, {caption});
    QDir::setCurrent(cwd);
    qunsetenv("QP_TEST_RECORD");
    ASSERT_TRUE(started);

    const QByteArray got = WaitForFile(record);
    ASSERT_FALSE(got.isEmpty()) << "the program did not run";
    const QList<QByteArray> parts = got.split('\0');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QFile::encodeName(script));
    EXPECT_EQ(parts[1], "1");
    EXPECT_EQ(QString::fromUtf8(parts[2]), caption);
    EXPECT_EQ(parts[3].trimmed(), QFile::encodeName(QDir(tmp.path()).canonicalPath()));
    EXPECT_FALSE(QFile::exists(marker)) << "the caption ran as a command";
}

TEST(StartProgram, ReportsFailureAndLeavesNoZombies) {
    EXPECT_FALSE(StartProgram(QStringLiteral("/nonexistent/plugin.exe"), {QStringLiteral("x")}));
    QTemporaryDir tmp;
    const QString notExec = tmp.filePath(QStringLiteral("plain.exe"));
    {
        QFile f(notExec);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    EXPECT_FALSE(StartProgram(notExec, {}));

    for (int i = 0; i < 5; ++i) ASSERT_TRUE(StartProgram(QStringLiteral("/bin/true"), {}));
    QElapsedTimer t;
    t.start();
    // Every child ends and is reaped: none is left, in any state, not even a zombie.
    while (Children() > 0 && t.elapsed() < 20000) QThread::msleep(20);
    EXPECT_EQ(Children(), 0);
    EXPECT_EQ(Children("Z"), 0);
}
