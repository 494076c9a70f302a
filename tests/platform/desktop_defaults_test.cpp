/*
 * Checks the viewer's desktop entry and the editing of a MIME defaults list, both in temporary
 * directories. The first test writes an entry per program path, reads it back, runs an external
 * validator on it and finally removes it. The second loads a list, changes keys in memory and
 * compares the whole saved file; its later changes build on the first save.
 */
#include "platform/desktop_defaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../support/files.h"

using namespace platform;

using testsupport::ReadAll;

// The program's path as the Exec line of the viewer entry: bare where the
// shell tools can read it, quoted and escaped by the desktop entry rules
// otherwise; a line break cannot be written at all.
TEST(DesktopDefaults, ExecLineOfTheViewerEntry) {
    struct Case {
        const char* program;
        const char* exec;
    };
    // In the last case two escapes stack up: quoting puts a backslash before the quote, dollar,
    // backtick and backslash, then each backslash is doubled for the file. One backslash in the
    // path thus becomes four, and a percent sign becomes two so that it is not read as a field
    // code.
    const Case cases[] = {
        {"/usr/lib/quillpad/Quillpad", "Exec=/usr/lib/quillpad/Quillpad %f\n"},
        {"/opt/my tools/Quillpad", "Exec=\"/opt/my tools/Quillpad\" %f\n"},
        {"/opt/a\"b$c`d\\e%f/Q", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f/Q\" %f\n"},
    };
    QTemporaryDir tmp;
    // Set before the first write, since it moves the user's data directory into the temporary one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        QString error;
        ASSERT_TRUE(WriteViewerDesktopEntry(QString::fromUtf8(c.program), &error))
            << error.toStdString();
        const QByteArray entry = ReadAll(ViewerDesktopEntryPath());
        EXPECT_TRUE(entry.contains(QByteArray("\n") + c.exec)) << entry.toStdString();
        EXPECT_TRUE(entry.contains("\nMimeType=text/html;application/x-php;"));
        // The freedesktop validator accepts it, quoting included.
        QProcess validate;
        // Merged so that the empty-output check below also catches warnings on standard error,
        // even when the exit code is 0.
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {ViewerDesktopEntryPath()});
        // Also false when the validator cannot be started, so the test needs that tool installed.
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0);
        EXPECT_EQ(validate.readAll(), QByteArray());
    }
    QString error;
    EXPECT_FALSE(WriteViewerDesktopEntry(QStringLiteral("/a\nExec=/bin/evil"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(RemoveViewerDesktopEntry(&error));
    EXPECT_FALSE(QFile::exists(ViewerDesktopEntryPath()));
    // The entry is already gone here: removing a missing one counts as success.
    EXPECT_TRUE(RemoveViewerDesktopEntry(&error));
    qunsetenv("XDG_DATA_HOME");
}

// Only the changed keys of [Default Applications] move; a missing final line
// break, other groups and look-alike keys stay as they were.
TEST(DesktopDefaults, MimeAppsListTouchesOnlyItsKeys) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("mimeapps.list"));
    ASSERT_TRUE(testsupport::WriteAll(path,
                                      "[Default Applications]\n"
                                      "text/html5=other.desktop\n"
                                      "text/html = spaced.desktop;\n"
                                      "[Added Associations]\n"
                                      "text/css=x.desktop;"));
    MimeAppsList list(path);
    ASSERT_TRUE(list.Load());
    // The blanks around the equals sign are dropped on reading, but the trailing semicolon stays
    // part of the value.
    EXPECT_EQ(list.Default(QStringLiteral("text/html")), QStringLiteral("spaced.desktop;"));
    EXPECT_EQ(list.Default(QStringLiteral("text/css")), std::nullopt);
    list.SetDefault(QStringLiteral("text/html"), QStringLiteral("q.desktop"));
    list.SetDefault(QStringLiteral("text/css"), QStringLiteral("q.desktop"));
    ASSERT_TRUE(list.Save());
    // An existing key is rewritten in its place without the blanks, and a new one goes at the end
    // of its group rather than of the file.
    EXPECT_EQ(ReadAll(path), QByteArray("[Default Applications]\n"
                                        "text/html5=other.desktop\n"
                                        "text/html=q.desktop\n"
                                        "text/css=q.desktop\n"
                                        "[Added Associations]\n"
                                        "text/css=x.desktop;"));
    list.SetDefault(QStringLiteral("text/css"), std::nullopt);
    list.SetDefault(QStringLiteral("text/html"), std::nullopt);
    list.SetDefault(QStringLiteral("text/html5"), std::nullopt);
    ASSERT_TRUE(list.Save());
    // Once its last key is removed, the group's header line goes too.
    EXPECT_EQ(ReadAll(path), QByteArray("[Added Associations]\ntext/css=x.desktop;"));
}
