/*
 * Starts real programs through StartProgram and checks what reached them. A shell script records
 * its own path, argument count, arguments and working folder in a file, which the first test polls
 * for and splits apart. The second test covers starts that must fail, then counts this process's
 * children through /proc. Current folder and environment belong to the whole process, so they are
 * restored before the result is checked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "../support/files.h"
#include "platform/process_start.h"
#include "process_children.h"

using namespace platform;

namespace {

// Waits for `path` to appear (the started program writes it last).
QByteArray WaitForFile(const QString& path, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QFile f(path);
        // The script renames a finished file into place, so a file that opens here is complete; an
        // empty result means the wait ran out.
        if (f.exists() && f.open(QIODevice::ReadOnly)) return f.readAll();
        QThread::msleep(20);
    }
    return {};
}

}  // namespace

// The recording script writes its arguments NUL-separated, its folder and one
// variable of its environment, then renames the file into place.
TEST(StartProgram, PassesEachArgumentWhole) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString script = tmp.filePath(QStringLiteral("record args.exe"));
    ASSERT_TRUE(
        testsupport::WriteAll(script,
                              "#!/bin/sh\n"
                              "out=\"$QP_TEST_RECORD\"\n"
                              "{ printf '%s\\0' \"$0\" \"$#\" \"$@\"; pwd; } > \"$out.tmp\"\n"
                              "mv \"$out.tmp\" \"$out\"\n"));
    // Without the execute bit the start is refused, as plain.exe shows in the next test.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString record = tmp.filePath(QStringLiteral("record"));
    const QString marker = tmp.filePath(QStringLiteral("pwned"));
    qputenv("QP_TEST_RECORD", QFile::encodeName(record));
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));

    // Each quoting style would run touch if a shell parsed the text, and all three %1 become the
    // marker path. The spaces, quotes and "ä" must arrive unchanged as well.
    const QString caption =
        QStringLiteral("C:\\My Files\\a \"b\" 'c'; touch %1 $(touch %1) `touch %1` & ä")
            .arg(marker);
    const bool started = StartProgram(script, {caption});
    QDir::setCurrent(cwd);
    qunsetenv("QP_TEST_RECORD");
    ASSERT_TRUE(started);

    const QByteArray got = WaitForFile(record);
    ASSERT_FALSE(got.isEmpty()) << "the program did not run";
    // A NUL ends the path, the count and the one argument, and pwd's output follows the last NUL,
    // which makes 4 parts. A caption split at its spaces would give more.
    const QList<QByteArray> parts = got.split('\0');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QFile::encodeName(script));
    EXPECT_EQ(parts[1], "1");
    EXPECT_EQ(QString::fromUtf8(parts[2]), caption);
    // pwd ends with a newline, hence trimmed(); canonicalPath() resolves symbolic links in the
    // temporary folder's path.
    EXPECT_EQ(parts[3].trimmed(), QFile::encodeName(QDir(tmp.path()).canonicalPath()));
    EXPECT_FALSE(QFile::exists(marker)) << "the caption ran as a command";
}

TEST(StartProgram, ReportsFailureAndLeavesNoZombies) {
    EXPECT_FALSE(StartProgram(QStringLiteral("/nonexistent/plugin.exe"), {QStringLiteral("x")}));
    QTemporaryDir tmp;
    const QString notExec = tmp.filePath(QStringLiteral("plain.exe"));
    ASSERT_TRUE(testsupport::WriteAll(notExec, "#!/bin/sh\n"));
    EXPECT_FALSE(StartProgram(notExec, {}));

    for (int i = 0; i < 5; ++i) ASSERT_TRUE(StartProgram(QStringLiteral("/bin/true"), {}));
    // Every child ends and is reaped: none is left, in any state, not even a zombie.
    EXPECT_EQ(WaitForNoChildren(), 0);
    EXPECT_EQ(Children("Z"), 0);
}
