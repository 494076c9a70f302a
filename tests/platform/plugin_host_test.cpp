#include "platform/plugin_host.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "platform/codepage.h"

using namespace platform;

namespace {

// The build's program folder; the test plug-ins are built beside it.
QString BuildProgramDir() {
    const QString env = qEnvironmentVariable("QP_PROGRAM_DIR");
    return env.isEmpty() ? QStringLiteral(QP_BUILD_PROGRAM_DIR) : env;
}

QString TestPluginDir() {
    return QDir(BuildProgramDir() + QStringLiteral("/../test-plugins")).absolutePath();
}

QString TestPlugin(const char* name) {
    return TestPluginDir() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".so");
}

QString ShippedPlugin(const char* file) {
    return BuildProgramDir() + QStringLiteral("/plugins/") + QLatin1String(file);
}

void WriteFile(const QString& path, const QByteArray& bytes,
               QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    f.close();
    f.setPermissions(perms);
}

bool IsLoaded(const QString& path) {
    void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

}  // namespace

TEST(PluginIdentifier, EncodesAndDecodesFileNames) {
    struct Case {
        const char* file;
        const char* id;
        const char* decoded;  // what a click finds again
    } cases[] = {
        {"Up-Case Tool.dll", "UpMINUSCaseSPACEToolPUNKTdll", "Up-Case Tool.dll"},
        {"Pexamo.exe", "PexamoPUNKTexe", "Pexamo.exe"},
        {"a.b-c d.DLL", "aPUNKTbMINUScSPACEdPUNKTDLL", "a.b-c d.DLL"},
        // The words themselves decode to the characters they stand for.
        {"EinPUNKTzwei.dll", "EinPUNKTzweiPUNKTdll", "Ein.zwei.dll"},
        {"SPACEMINUS.dll", "SPACEMINUSPUNKTdll", " -.dll"},
        // Only upper-case words are encodings.
        {"punkt.dll", "punktPUNKTdll", "punkt.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(EncodePluginIdentifier(QString::fromUtf8(c.file)), QString::fromUtf8(c.id));
        EXPECT_EQ(DecodePluginIdentifier(QString::fromUtf8(c.id)), QString::fromUtf8(c.decoded));
    }
}

TEST(PluginIdentifier, AcceptsOnlyComponentNames) {
    struct Case {
        const char* id;
        bool valid;
    } cases[] = {
        {"UpMINUSCaseSPACEToolPUNKTdll", true},
        {"_x1", true},
        {"a", true},
        {"1stPUNKTdll", false},
        {"", false},
        {"CopySPACE(2)PUNKTdll", false},
        {"\xC3\x9C"
         "berPUNKTdll",
         false},
        {"a+bPUNKTdll", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(IsValidPluginIdentifier(QString::fromUtf8(c.id)), c.valid);
    }
}

TEST(PluginCaption, BuildsDllCaptionsFromWhatTheFileSays) {
    struct Case {
        PluginInfo info;
        const char* caption;
    } cases[] = {
        {{true, "Upper", "converts to capitals", 1},
         "Upper | converts to capitals | Text zum/vom Plugin"},
        {{true, "N", "d", 0}, "N | d | keine Werterückgabe"},
        {{true, "N", "d", 2}, "N | d | Dateiname von Plugin"},
        {{true, "N", "d", 3}, "N | d | Dateiname zum Plugin"},
        {{true, "Seven", "kind seven", 7}, "Seven | kind seven | "},
        {{true, "N", "d", -1}, "N | d | "},
        {{true, "", "", 0}, " |  | keine Werterückgabe"},
        // A file that did not load has no kind text either.
        {{false, "", "", 0}, " |  | "},
        // Plug-in strings are code page 1252.
        {{true, "Gro\xDF", "\x80", 1}, "Groß | € | Text zum/vom Plugin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(DllPluginCaption(c.info), QString::fromUtf8(c.caption));
    }
}

TEST(PluginCaption, ExeCaptionDropsEveryLowerCaseExe) {
    struct Case {
        const char* file;
        const char* caption;
        bool runsAsExe;
    } cases[] = {
        {"Pexamo.exe", "Pexamo | EXE-Plugin", true},
        {"a.exe.exe", "a | EXE-Plugin", true},
        {"my.exetool.exe", "mytool | EXE-Plugin", true},
        {"Tool.EXE", "Tool.EXE | EXE-Plugin", false},
        {"Tool.Exe", "Tool.Exe | EXE-Plugin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ExePluginCaption(QString::fromUtf8(c.file)), QString::fromUtf8(c.caption));
        EXPECT_EQ(IsExePluginFile(QString::fromUtf8(c.file)), c.runsAsExe);
    }
}

TEST(PluginCaption, NameIsTakenBackFromTheCaption) {
    struct Case {
        const char* caption;
        const char* name;
    } cases[] = {
        {"Up Case | test plug-in | Text zum/vom Plugin", "Up Case"},
        {"&Upper   | d | ", "Upper"},
        {"A&&B | d | ", "AB"},
        {" |  | ", ""},
        {"Pexamo | EXE-Plugin", "Pexamo"},
        {"kein Strich", "kein Strich"},
        {"  lead | x", "  lead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(PluginNameFromCaption(QString::fromUtf8(c.caption)), QString::fromUtf8(c.name));
    }
}

TEST(PluginFolder, ListsMatchingEntriesIgnoringCaseInAFixedOrder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString d = tmp.path();
    for (const char* f :
         {"b.dll", "A.DLL", "c.Dll", "a.dll", "x.exe", "Y.EXE", "notes.txt", "dll", "a.dll.bak"}) {
        WriteFile(d + QLatin1Char('/') + QLatin1String(f), "x");
    }
    ASSERT_TRUE(QDir(d).mkpath(QStringLiteral("folder.dll/inner")));
    WriteFile(d + QStringLiteral("/folder.dll/inner.dll"), "x");
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/gone"), d + QStringLiteral("/broken.dll")));

    EXPECT_EQ(ListPluginFiles(d, QStringLiteral("*.dll")),
              (QStringList{"A.DLL", "a.dll", "b.dll", "broken.dll", "c.Dll", "folder.dll"}));
    EXPECT_EQ(ListPluginFiles(d, QStringLiteral("*.exe")), (QStringList{"x.exe", "Y.EXE"}));
}

TEST(PluginFolder, MissingOrEmptyFolderListsNothing) {
    QTemporaryDir tmp;
    EXPECT_TRUE(ListPluginFiles(tmp.path(), QStringLiteral("*.dll")).isEmpty());
    EXPECT_TRUE(
        ListPluginFiles(tmp.path() + QStringLiteral("/nope"), QStringLiteral("*.dll")).isEmpty());
}

TEST(PluginLoading, DescribesEachFileOnItsOwn) {
    QTemporaryDir tmp;
    WriteFile(tmp.filePath(QStringLiteral("text.dll")), "not a library\n");
    QDir(tmp.path()).mkdir(QStringLiteral("dir.dll"));
    struct Case {
        QString path;
        PluginInfo expected;
    } cases[] = {
        {TestPlugin("tp_full"), {true, "Up Case", "test plug-in", 1}},
        {TestPlugin("tp_nodesc"), {true, "Ohne", "", 2}},
        {TestPlugin("tp_noname"), {true, "", "", 0}},
        {TestPlugin("tp_kind7"), {true, "Seven", "kind seven", 7}},
        {tmp.filePath(QStringLiteral("text.dll")), {false, "", "", 0}},
        {tmp.filePath(QStringLiteral("dir.dll")), {false, "", "", 0}},
        {tmp.filePath(QStringLiteral("missing.dll")), {false, "", "", 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const PluginInfo got = DescribeDllPlugin(c.path);
        EXPECT_EQ(got.loaded, c.expected.loaded);
        EXPECT_EQ(got.name, c.expected.name);
        EXPECT_EQ(got.description, c.expected.description);
        EXPECT_EQ(got.kind, c.expected.kind);
        EXPECT_FALSE(IsLoaded(c.path)) << "library stays loaded after the scan";
    }
}

TEST(PluginLoading, RunChecksTheNameAndHandsOverTheText) {
    struct Case {
        const char* plugin;
        QByteArray expectedName;
        PluginRunStatus status;
        QByteArray result;
    } cases[] = {
        {"tp_full", "Up Case", PluginRunStatus::Ran, "[full:ab\r\ncd]"},
        {"tp_full", "up case", PluginRunStatus::NameMismatch, ""},
        {"tp_full", "Up Case ", PluginRunStatus::NameMismatch, ""},
        {"tp_noname", "", PluginRunStatus::Ran, "[noname:ab\r\ncd]"},
        {"tp_noname", "x", PluginRunStatus::NameMismatch, ""},
        {"tp_norun", "Stumm", PluginRunStatus::NoRunExport, ""},
        {"tp_nullrun", "Nuller", PluginRunStatus::Ran, ""},
        {"does_not_exist", "", PluginRunStatus::NotLoaded, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plugin) + " / " + c.expectedName.toStdString());
        bool asked = false;
        const PluginRunResult r = RunDllPlugin(TestPlugin(c.plugin), c.expectedName, [&] {
            asked = true;
            return std::optional<QByteArray>("ab\r\ncd");
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.result, c.result);
        // The selection is only taken when the plug-in will really run.
        EXPECT_EQ(asked, c.status == PluginRunStatus::Ran);
        EXPECT_FALSE(IsLoaded(TestPlugin(c.plugin)));
    }
}

TEST(PluginLoading, EmptySelectionArrivesAsEmptyStringAndRefusalCallsNothing) {
    auto empty = RunDllPlugin(TestPlugin("tp_full"), "Up Case",
                              [] { return std::optional<QByteArray>(QByteArray()); });
    EXPECT_EQ(empty.status, PluginRunStatus::Ran);
    EXPECT_EQ(empty.result, "[full:]");

    auto refused =
        RunDllPlugin(TestPlugin("tp_full"), "Up Case", [] { return std::optional<QByteArray>(); });
    EXPECT_EQ(refused.status, PluginRunStatus::Cancelled);
    EXPECT_TRUE(refused.result.isEmpty());
}

TEST(ShippedPlugins, ExportAllFourEntriesAndTransformTheSelection) {
    struct Case {
        const char* file;
        QByteArray input;
        QByteArray output;
    } cases[] = {
        {"Grossbuchstaben.dll", "abc \xE4\xF6\xFC \xDF \xFF \x9A\xF7 xyz\r\n1",
         "ABC \xC4\xD6\xDC \xDF \x9F \x8A\xF7 XYZ\r\n1"},
        {"Grossbuchstaben.dll", "", ""},
        {"Zeilen-sortieren.dll", "b\r\na\r\nA\r\nC", "A\r\na\r\nb\r\nC"},
        {"Zeilen-sortieren.dll", "zwei\neins\rdrei\r\n", "drei\r\neins\r\nzwei\r\n"},
        {"Zeilen-sortieren.dll",
         "\xD6l\r\nzu\r\n\xF6"
         "de",
         "\xF6"
         "de\r\n\xD6l\r\nzu"},
        {"Zeilen-sortieren.dll", "einzeln", "einzeln"},
        {"Zeilen-sortieren.dll", "\r\n", "\r\n"},
        {"HTML-maskieren.dll", "<a href=\"x\">Tom & Jerry's</a>",
         "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;"},
        {"HTML-maskieren.dll", "plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.input.toStdString());
        const QString path = ShippedPlugin(c.file);
        const PluginInfo info = DescribeDllPlugin(path);
        ASSERT_TRUE(info.loaded);
        EXPECT_FALSE(info.name.isEmpty());
        EXPECT_FALSE(info.description.isEmpty());
        EXPECT_EQ(info.kind, 1);
        const PluginRunResult r =
            RunDllPlugin(path, info.name, [&] { return std::optional<QByteArray>(c.input); });
        ASSERT_EQ(r.status, PluginRunStatus::Ran);
        EXPECT_EQ(r.result, c.output);
    }
}

TEST(ExeCheck, AcceptsOnlyWhatThisMachineCanRun) {
    QTemporaryDir tmp;
    const auto exec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile self(QStringLiteral("/proc/self/exe"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray elf = self.read(4096);
    QByteArray otherMachine = elf;
    otherMachine[offsetof(Elf64_Ehdr, e_machine)] =
        static_cast<char>(otherMachine[offsetof(Elf64_Ehdr, e_machine)] ^ 0x55);
    QByteArray otherClass = elf;
    otherClass[EI_CLASS] = otherClass[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
    QByteArray relocatable = elf;
    relocatable[offsetof(Elf64_Ehdr, e_type)] = ET_REL;
    relocatable[offsetof(Elf64_Ehdr, e_type) + 1] = 0;

    struct Case {
        const char* file;
        QByteArray bytes;
        bool executable;
        bool runnable;
    } cases[] = {
        {"script.exe", "#!/bin/sh\nexit 0\n", true, true},
        {"script-noexec.exe", "#!/bin/sh\nexit 0\n", false, false},
        {"text.exe", "MZ not for this machine\n", true, false},
        {"empty.exe", "", true, false},
        {"elf.exe", elf, true, true},
        {"elf-other-machine.exe", otherMachine, true, false},
        {"elf-other-class.exe", otherClass, true, false},
        {"elf-object.exe", relocatable, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = tmp.filePath(QLatin1String(c.file));
        WriteFile(path, c.bytes, c.executable ? exec : (QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_EQ(IsRunnableExecutable(path), c.runnable);
    }
    QDir(tmp.path()).mkdir(QStringLiteral("dir.exe"));
    EXPECT_FALSE(IsRunnableExecutable(tmp.filePath(QStringLiteral("dir.exe"))));
    EXPECT_FALSE(IsRunnableExecutable(tmp.filePath(QStringLiteral("missing.exe"))));
}
