/*
 * Tests RegistryStore, which keeps one registry root as a text file in a folder: values are
 * changed in memory, Save() writes them out and Load() reads them back. Most tests save with one
 * store and read with a fresh one, so that the file and not memory is checked. Others damage the
 * file or take away permissions and expect an error instead of an empty store. The concurrency
 * test runs this same binary again as several writer processes, which enter through
 * RegistryWriterMain.
 */
#include "platform/registry_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../support/files.h"
#include "../support/unprivileged.h"

using namespace platform;

using testsupport::ReadAll;

// Child of ConcurrentWritersLoseNothing: --registry-writer FOLDER PREFIX COUNT
// writes COUNT keys, each in its own locked load-change-save.
int RegistryWriterMain(int argc, char** argv) {
    // The program name and the flag come before the three values. Exit code 2 means wrong usage, 1
    // a failed lock, load or save; the parent test expects 0.
    if (argc != 5) return 2;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
        RegistryStore s(QStringLiteral("HKEY_LOCAL_MACHINE"), folder);
        // The lock must be held before Load(): a store loaded earlier would lack keys that another
        // writer saved meanwhile, and Save() would then drop them. Declared after `s`, it is
        // released first at the end of each round, when the save is done.
        RegistryStore::UpdateLock lock(s);
        if (!lock.Held() || !s.Load()) return 1;
        s.WriteValue(QStringLiteral("SOFTWARE\\%1\\%2").arg(prefix).arg(i), QString::number(i));
        if (!s.Save()) return 1;
    }
    return 0;
}

TEST(RegistryStore, KeepsValuesAcrossSaveAndLoad) {
    QTemporaryDir tmp;
    // Neither folder exists yet: Load() must accept that as an empty store, and Save() must create
    // both.
    const QString folder = tmp.filePath(QStringLiteral("new/registry"));
    const QString key =
        QStringLiteral("\\SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name");
    // Holds characters that mean something in the file format, line breaks and non-ASCII letters;
    // all must come back unchanged.
    const QString odd = QStringLiteral("C:\\a \"quoted\"\\path\nline2\r\t= [x] ; % \u00e4\u20ac");
    {
        RegistryStore s(QStringLiteral("HKEY_LOCAL_MACHINE"), folder);
        ASSERT_TRUE(s.Load());
        EXPECT_FALSE(s.KeyExists(key));
        s.WriteValue(key, odd);
        // The "%0A" must stay three plain characters and not turn into a line break. The third
        // argument names the value; without it the key's default value is meant.
        s.WriteValue(QStringLiteral("Odd\\Key %0A with ]"), QStringLiteral("v"),
                     QStringLiteral("na\"me"));
        QString err;
        ASSERT_TRUE(s.Save(&err)) << err.toStdString();
    }
    RegistryStore s(QStringLiteral("HKEY_LOCAL_MACHINE"), folder);
    ASSERT_TRUE(s.Load());
    // Keys compare without case and with or without a leading "\".
    EXPECT_TRUE(s.KeyExists(QStringLiteral("software\\MICROSOFT\\Internet Explorer")));
    EXPECT_TRUE(s.KeyExists(
        QStringLiteral("\\SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor")));
    EXPECT_EQ(s.ReadValue(key.toLower()), odd);
    EXPECT_EQ(s.ReadValue(QStringLiteral("odd\\key %0a with ]"), QStringLiteral("na\"me")),
              QStringLiteral("v"));
    // A missing name gives no value, and so does a key that exists just as a parent of others, as
    // "SOFTWARE" does here.
    EXPECT_FALSE(s.ReadValue(key, QStringLiteral("other")).has_value());
    EXPECT_FALSE(s.ReadValue(QStringLiteral("SOFTWARE")).has_value());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/HKEY_LOCAL_MACHINE.reg")));
}

TEST(RegistryStore, DeleteKeyRemovesEverythingBelowIt) {
    QTemporaryDir tmp;
    RegistryStore s(QStringLiteral("HKEY_CURRENT_USER"), tmp.path());
    s.WriteValue(QStringLiteral("A\\B\\C"), QStringLiteral("1"));
    // "A\BB" begins with the same text as "A\B" but is a sibling, so a plain prefix comparison
    // would wrongly delete it.
    s.WriteValue(QStringLiteral("A\\BB"), QStringLiteral("2"));
    EXPECT_TRUE(s.DeleteKey(QStringLiteral("a\\b")));
    EXPECT_FALSE(s.KeyExists(QStringLiteral("A\\B")));
    EXPECT_FALSE(s.KeyExists(QStringLiteral("A\\B\\C")));
    EXPECT_TRUE(s.KeyExists(QStringLiteral("A\\BB")));
    EXPECT_TRUE(s.KeyExists(QStringLiteral("A")));
    // Deleting a key that is already gone reports false.
    EXPECT_FALSE(s.DeleteKey(QStringLiteral("A\\B")));
}

TEST(RegistryStore, RejectsMalformedFiles) {
    QTemporaryDir tmp;
    // In turn: a value outside any key, an open string, text after a value, a name without a
    // value, an unknown escape and an empty key name.
    const char* bad[] = {
        "@=\"value before any key\"\n", "[K]\n@=\"unterminated\n",
        "[K]\n@=\"x\" trailing\n",      "[K]\n\"name\"\n",
        "[K]\n@=\"bad \\q escape\"\n",  "[]\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(testsupport::WriteAll(tmp.filePath(QStringLiteral("R.reg")), text));
        RegistryStore s(QStringLiteral("R"), tmp.path());
        QString err;
        EXPECT_FALSE(s.Load(&err));
        EXPECT_FALSE(err.isEmpty());
        // Several of these texts have a valid [K] line before the error; a failed load must not
        // leave that key behind.
        EXPECT_FALSE(s.KeyExists(QStringLiteral("K")));
    }
}

TEST(RegistryStore, FailedWriteLeavesTheOldFile) {
    // Root passes permission checks regardless of the mode bits, so the refusals below need an
    // ordinary user.
    QP_GTEST_AS_UNPRIVILEGED_USER();
    QTemporaryDir tmp;
    RegistryStore s(QStringLiteral("HKEY_LOCAL_MACHINE"), tmp.path());
    s.WriteValue(QStringLiteral("K"), QStringLiteral("old"));
    ASSERT_TRUE(s.Save());
    const QByteArray before = ReadAll(s.FilePath());
    EXPECT_TRUE(s.CanWrite());

    // Just the folder loses its write permission; the file keeps its own. CanWrite() and Save()
    // must both refuse even so.
    QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(s.CanWrite());
    s.WriteValue(QStringLiteral("K"), QStringLiteral("new"));
    QString err;
    EXPECT_FALSE(s.Save(&err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(ReadAll(s.FilePath()), before);
    // Restored so that the next check depends on the file's mode alone and the temporary folder
    // can be removed.
    QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A file that cannot be read is not taken as an empty root.
    QFile::setPermissions(s.FilePath(), QFile::WriteOwner);
    RegistryStore other(QStringLiteral("HKEY_LOCAL_MACHINE"), tmp.path());
    EXPECT_FALSE(other.Load());
    // Saving from a store that could not read its file would replace the unseen contents, so
    // writing is refused too.
    EXPECT_FALSE(other.CanWrite());
}

TEST(RegistryStore, FolderComesFromTheEnvironment) {
    QTemporaryDir tmp;
    qputenv("QP_REGISTRY_DIR", QFile::encodeName(tmp.path()));
    // The variable is used as the folder itself, with nothing appended; the default path applies
    // once it is unset.
    EXPECT_EQ(RegistryStore::Folder(), QDir(tmp.path()).absolutePath());
    qunsetenv("QP_REGISTRY_DIR");
    EXPECT_TRUE(RegistryStore::Folder().endsWith(QStringLiteral("/Quillpad/registry")));
}

TEST(RegistryStore, ConcurrentWritersLoseNothing) {
    QTemporaryDir tmp;
    const int perWriter = 150;
    const QStringList prefixes = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> writers;
    // All writers are started before any is waited for, so that their locked rounds overlap.
    for (const QString& prefix : prefixes) {
        auto p = std::make_unique<QProcess>();
        // Passes the children's output through to the test's own, where their messages can be
        // seen.
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--registry-writer"), tmp.path(), prefix, QString::number(perWriter)});
        writers.push_back(std::move(p));
    }
    for (auto& p : writers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    RegistryStore s(QStringLiteral("HKEY_LOCAL_MACHINE"), tmp.path());
    ASSERT_TRUE(s.Load());
    int missing = 0;
    for (const QString& prefix : prefixes) {
        for (int i = 0; i < perWriter; ++i) {
            // Prefixes keep the writers' keys apart, so an absent one of the 3 * 150 = 450 can
            // only be a lost update. A missing value compares unequal and is counted like a wrong
            // one.
            if (s.ReadValue(QStringLiteral("SOFTWARE\\%1\\%2").arg(prefix).arg(i)) !=
                QString::number(i)) {
                ++missing;
            }
        }
    }
    EXPECT_EQ(missing, 0);
}

// A folder that may not be read hides the file; that is not an empty store.
TEST(RegistryStore, UnreadableFolderIsReportedNotEmpty) {
    QP_GTEST_AS_UNPRIVILEGED_USER();
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("registry"));
    RegistryStore s(QStringLiteral("HKEY_LOCAL_MACHINE"), folder);
    // A key without any value; the last check shows that it survives saving.
    s.CreateKey(QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer"));
    ASSERT_TRUE(s.Save());
    // None of these modes has the execute bit, without which no file inside the folder can be
    // reached. Read permission alone lets the folder be listed but not entered. Unlike the absent
    // folder in the first test, this must be an error.
    for (auto mode : {QFile::Permissions(), QFile::Permissions(QFile::ReadOwner),
                      QFile::Permissions(QFile::WriteOwner)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ASSERT_TRUE(QFile::setPermissions(folder, mode));
        RegistryStore other(QStringLiteral("HKEY_LOCAL_MACHINE"), folder);
        QString err;
        EXPECT_FALSE(other.Load(&err));
        EXPECT_TRUE(err.contains(QStringLiteral("kann nicht gelesen werden: Zugriff verweigert")))
            << err.toStdString();
    }
    // With full access back, the same file loads again, which shows that the failed loads left it
    // intact.
    ASSERT_TRUE(
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    RegistryStore again(QStringLiteral("HKEY_LOCAL_MACHINE"), folder);
    EXPECT_TRUE(again.Load());
    EXPECT_TRUE(again.KeyExists(QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer")));
}
