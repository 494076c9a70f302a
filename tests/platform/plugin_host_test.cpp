/*
 * Tests how plug-ins are named, captioned, listed, described and run through a separate host
 * process. The earlier tests check string functions and folder listing; the later ones use small
 * test libraries and the shipped plug-ins and compare status and result text. Both sets of
 * libraries are found relative to the program folder, so they have to be built before the tests
 * run. A call gets the selected text from a callback, and a flag set there shows whether the call
 * got as far as asking for it. Tests that make a host crash or hang also check that no child
 * process is left.
 */
#include "platform/plugin_host.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "../support/files.h"
#include "platform/codepage.h"
#include "process_children.h"

using namespace platform;

namespace {

// The build's program folder; the test plug-ins are built beside it.
QString BuildProgramDir() {
    // An empty variable counts the same as an unset one: both fall back to the path compiled in.
    const QString env = qEnvironmentVariable("QP_PROGRAM_DIR");
    return env.isEmpty() ? QStringLiteral(QP_BUILD_PROGRAM_DIR) : env;
}

QString TestPluginDir() {
    // absolutePath() also folds the .. away, so a program folder /b/bin gives /b/test-plugins.
    return QDir(BuildProgramDir() + QStringLiteral("/../test-plugins")).absolutePath();
}

// Builds the path without checking that the file exists, which the does_not_exist case relies on.
QString TestPlugin(const char* name) {
    return TestPluginDir() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".so");
}

QString ShippedPlugin(const char* file) {
    return BuildProgramDir() + QStringLiteral("/plugins/") + QLatin1String(file);
}

void WriteFile(const QString& path, const QByteArray& bytes,
               QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner) {
    // A failed assertion only leaves this helper: the test is marked as failed, but the caller
    // carries on. It compiles only because the function returns void.
    ASSERT_TRUE(testsupport::WriteAll(path, bytes)) << path.toStdString();
    // The default permissions carry no execute bit; the executable check passes its own set where
    // it needs one.
    QFile::setPermissions(path, perms);
}

// The peak of this process's resident memory in KiB since the last ResetPeak().
long PeakKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The line looks like "VmHWM:   12345 kB": without the six characters of the key and the
        // blanks around it, the first word is the number.
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
    }
    // -1 stands for a peak that could not be read, here because the line is absent.
    return -1;
}

void ResetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 here sets the peak back to the current resident size. If the file can't
    // be opened, the old peak stays in force.
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The call's result once it has finished, with `during` run from the event
// loop after `afterMs`.
PluginRunResult RunCall(PluginCall& call, int afterMs = 0, std::function<void()> during = {}) {
    QEventLoop loop;
    QObject::connect(&call, &PluginCall::Finished, &loop, &QEventLoop::quit);
    // With the loop as context, the timer is dropped when the loop is destroyed, so `during` can't
    // run after this function has returned and touch a call that is gone.
    if (during) QTimer::singleShot(afterMs, &loop, during);
    // A call that had finished before this point will not signal again, and exec() would then wait
    // for ever.
    if (!call.finished()) loop.exec();
    return call.result();
}

// A plug-in loaded into this process would stay mapped here: the host loads them.
bool IsLoaded(const QString& path) {
    // RTLD_NOLOAD loads nothing: a handle comes back only if the library is already mapped. That
    // handle counts as a reference, so it is closed again; otherwise this check would itself keep
    // the library in memory.
    void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

}  // namespace

// Decoding is not an exact inverse of encoding. EinPUNKTzwei.dll encodes to EinPUNKTzweiPUNKTdll,
// where the word from the name can't be told from the encoded dot, and comes back as Ein.zwei.dll.
// That is why the decoded name has its own column.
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
        // Overlapping words: MINUS is read before SPACE.
        {"MINUSPACE.dll", "MINUSPACEPUNKTdll", "-PACE.dll"},
        // Only upper-case words are encodings.
        {"punkt.dll", "punktPUNKTdll", "punkt.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(EncodePluginIdentifier(QString::fromUtf8(c.file)), QString::fromUtf8(c.id));
        EXPECT_EQ(DecodePluginIdentifier(QString::fromUtf8(c.id)), QString::fromUtf8(c.decoded));
    }
}

// The accepted ids are made of ASCII letters, digits and underscores and do not start with a
// digit. Brackets, a plus sign, an umlaut or an empty id are refused, and these characters are
// ones the encoding leaves in place.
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
        // fromUtf8 turns the bytes C3 9C into the single letter Ü. That literal is split before
        // "ber" because b and e would otherwise be read as further hex digits of the escape.
        EXPECT_EQ(IsValidPluginIdentifier(QString::fromUtf8(c.id)), c.valid);
    }
}

// A caption joins name, description and kind text with bars. Kinds 0 to 3 have a text; 7 and -1
// leave the last part empty but keep the bar before it. An unloaded file also has kind 0, so its
// empty text has to come from the loaded flag and not from the kind.
TEST(PluginCaption, BuildsDllCaptionsFromWhatTheFileSays) {
    struct Case {
        // The initialisers below give loaded, name, description and kind, in this order.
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

// The ending is cut wherever it stands, not just at the end: my.exetool.exe becomes mytool. Upper
// or mixed case is left alone and also does not count as an EXE plug-in, although the folder
// listing for *.exe ignores case and would show such a file.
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

// The name is the text before the first bar, or the whole text if there is none. Trailing blanks
// go and leading ones stay. Each ampersand is dropped, even a doubled one, so A&&B gives AB and
// not A&B.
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
    // A.DLL and a.dll are two files only on a case-sensitive file system. The bare name dll and
    // a.dll.bak must not match, as the pattern has to cover the whole name.
    for (const char* f :
         {"b.dll", "A.DLL", "c.Dll", "a.dll", "x.exe", "Y.EXE", "notes.txt", "dll", "a.dll.bak"}) {
        WriteFile(d + QLatin1Char('/') + QLatin1String(f), "x");
    }
    // A folder with a matching name is listed like a file, but the listing does not descend:
    // inner.dll must not appear.
    ASSERT_TRUE(QDir(d).mkpath(QStringLiteral("folder.dll/inner")));
    WriteFile(d + QStringLiteral("/folder.dll/inner.dll"), "x");
    // The link's target does not exist, yet the link is expected in the list. QDir leaves such
    // links out unless its System filter is set.
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/gone"), d + QStringLiteral("/broken.dll")));

    // Names sort without regard to case, and where only the case differs the capital one comes
    // first: A.DLL before a.dll. This makes the order independent of how the file system returns
    // the entries.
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
    // Together with a path that does not exist, this file and the directory below give three ways
    // of not loading, all with the same empty answer.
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
        // This flag is what tells tp_noname from missing.dll: both have empty strings and kind 0,
        // but only the first was loaded.
        EXPECT_EQ(got.loaded, c.expected.loaded);
        EXPECT_EQ(got.name, c.expected.name);
        EXPECT_EQ(got.description, c.expected.description);
        EXPECT_EQ(got.kind, c.expected.kind);
        EXPECT_FALSE(IsLoaded(c.path)) << "library stays loaded after the scan";
    }
}

// The expected name has to match exactly, including case and trailing blanks; a plug-in without a
// name runs for the empty name and not for x. The bracketed echo shows that the text arrived with
// its CR LF intact. A plug-in lacking the run function gives NoRunExport, while tp_nullrun still
// counts as Ran with an empty result.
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

// An optional holding empty text and an optional holding nothing are different answers. The first
// runs the plug-in on an empty string and gives [full:]; the second ends the call as Cancelled.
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
        // Bytes are code page 1252, where upper-casing is not simply subtracting 0x20: ÿ (FF) has
        // to become Ÿ (9F), while FF - 20 would be DF, the ß. š (9A) becomes Š (8A), and ß (DF)
        // and ÷ (F7) stay as they are.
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
    // The sorting cases fix three rules. Case is ignored, with A before a even though a came first
    // in the input. Umlauts sort by their base letter, so öde and Öl come before zu although their
    // first bytes are higher. Mixed line ends all come out as CR LF, and a closing line end stays
    // at the end, while a text without one gets none.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.input.toStdString());
        const QString path = ShippedPlugin(c.file);
        const PluginInfo info = DescribeDllPlugin(path);
        ASSERT_TRUE(info.loaded);
        EXPECT_FALSE(info.name.isEmpty());
        EXPECT_FALSE(info.description.isEmpty());
        EXPECT_EQ(info.kind, 1);
        // The name goes in just as the description gave it, since any other spelling would end in
        // NameMismatch.
        const PluginRunResult r =
            RunDllPlugin(path, info.name, [&] { return std::optional<QByteArray>(c.input); });
        ASSERT_EQ(r.status, PluginRunStatus::Ran);
        EXPECT_EQ(r.result, c.output);
    }
}

TEST(ExeCheck, AcceptsOnlyWhatThisMachineCanRun) {
    QTemporaryDir tmp;
    const auto exec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // This is the running test program, so its header fits the machine by definition. Only the
    // first 4096 bytes are copied: the cut-off copy must still pass, so the check can't depend on
    // the rest of the file.
    QFile self(QStringLiteral("/proc/self/exe"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray elf = self.read(4096);
    QByteArray otherMachine = elf;
    // XOR with a non-zero value always changes the byte, so the machine number is wrong on
    // whatever machine the test is built for. A fixed number could be the right one somewhere.
    otherMachine[offsetof(Elf64_Ehdr, e_machine)] =
        static_cast<char>(otherMachine[offsetof(Elf64_Ehdr, e_machine)] ^ 0x55);
    QByteArray otherClass = elf;
    // Only the class byte is switched and the other header bytes stay as they were, so a refusal
    // must come from this byte.
    otherClass[EI_CLASS] = otherClass[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
    QByteArray relocatable = elf;
    // e_type is two bytes wide. ET_REL is 1, so on a little-endian machine the bytes 1 and 0 spell
    // it; clearing the second removes whatever the program's own type had there.
    relocatable[offsetof(Elf64_Ehdr, e_type)] = ET_REL;
    relocatable[offsetof(Elf64_Ehdr, e_type) + 1] = 0;

    struct Case {
        const char* file;
        QByteArray bytes;
        // Tells which permissions the file gets, while runnable is the expected answer. The two
        // scripts have the same bytes and differ only in the execute bit.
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
    // Directories normally carry execute bits, so a test of permissions alone would accept this
    // one.
    QDir(tmp.path()).mkdir(QStringLiteral("dir.exe"));
    EXPECT_FALSE(IsRunnableExecutable(tmp.filePath(QStringLiteral("dir.exe"))));
    EXPECT_FALSE(IsRunnableExecutable(tmp.filePath(QStringLiteral("missing.exe"))));
}

// Every file is described by a host process; one that crashes or hangs while
// it is asked costs only its own entry.
TEST(PluginHost, AFileThatCrashesOrHangsWhileDescribedIsTheOnlyOneLost) {
    // Opening a FIFO blocks until a writer comes: it hangs like a plug-in would.
    QTemporaryDir tmp;
    const QString fifo = tmp.filePath(QStringLiteral("fifo.dll"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Good files follow bad ones, which shows that the scan goes on after a crash and after a
    // hang. tp_namecrash comes twice, so a second crash must be survived like the first, and
    // tp_full at the end must still load.
    const QStringList paths = {TestPlugin("tp_full"),
                               TestPlugin("tp_namecrash"),
                               TestPlugin("tp_nodesc"),
                               TestPlugin("tp_namehang"),
                               TestPlugin("tp_kind7"),
                               TestPlugin("tp_namecrash"),
                               fifo,
                               TestPlugin("tp_full")};
    const std::vector<PluginInfo> infos = DescribeDllPlugins(paths, 500);
    // Each path gets one entry in the same order, lost files included. The size check is fatal
    // because the lines below go by index.
    ASSERT_EQ(infos.size(), 8u);
    EXPECT_TRUE(infos[0].loaded);
    EXPECT_EQ(infos[0].name, "Up Case");
    EXPECT_FALSE(infos[1].loaded);
    EXPECT_TRUE(infos[1].name.isEmpty());
    EXPECT_TRUE(infos[2].loaded);
    EXPECT_EQ(infos[2].name, "Ohne");
    EXPECT_EQ(infos[2].kind, 2);
    EXPECT_FALSE(infos[3].loaded);
    EXPECT_TRUE(infos[4].loaded);
    EXPECT_EQ(infos[4].description, "kind seven");
    EXPECT_FALSE(infos[5].loaded);
    EXPECT_FALSE(infos[6].loaded);
    EXPECT_TRUE(infos[7].loaded);
    // The hanging host was ended, not left behind.
    EXPECT_EQ(WaitForNoChildren(), 0);
}

TEST(PluginHost, WithoutTheHostProgramNothingLoadsOrRuns) {
    QTemporaryDir empty;
    // If the variable was unset, this is empty and restoring it leaves an empty variable, which
    // BuildProgramDir() treats as unset.
    const QByteArray saved = qgetenv("QP_PROGRAM_DIR");
    qputenv("QP_PROGRAM_DIR", QFile::encodeName(empty.path()));
    const PluginInfo info = DescribeDllPlugin(TestPlugin("tp_full"));
    bool asked = false;
    const PluginRunResult run = RunDllPlugin(TestPlugin("tp_full"), "Up Case", [&] {
        asked = true;
        return std::optional<QByteArray>("x");
    });
    // Put back ahead of the checks, because the tests that follow need the real host again.
    qputenv("QP_PROGRAM_DIR", saved);
    EXPECT_FALSE(info.loaded);
    // A missing host has a status of its own: a library that can't be loaded by a working host
    // gives NotLoaded instead.
    EXPECT_EQ(run.status, PluginRunStatus::NoHost);
    EXPECT_FALSE(asked);
}

TEST(PluginHost, MisbehavingPluginsEndOnlyTheirHost) {
    struct Case {
        const char* plugin;
        QByteArray name;
        PluginRunStatus status;
        bool asked;  // whether the selection was asked for
        QByteArray result;
    } cases[] = {
        {"tp_runcrash", "Absturz", PluginRunStatus::Crashed, true, ""},
        // Crashing already when its name is compared.
        {"tp_namecrash", "", PluginRunStatus::Crashed, false, ""},
        {"tp_huge", "Riesig", PluginRunStatus::TooLarge, true, ""},
        // What a plug-in prints stays out of the answer.
        {"tp_chatty", "Laut", PluginRunStatus::Ran, true, "[chatty:ab\r\ncd]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        bool asked = false;
        // Reset for each case, so that memory used by an earlier one does not raise the starting
        // value and hide growth.
        ResetPeak();
        const long before = PeakKiB();
        const PluginRunResult r = RunDllPlugin(TestPlugin(c.plugin), c.name, [&] {
            asked = true;
            return std::optional<QByteArray>("ab\r\ncd");
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(r.result, c.result);
        // The plug-in's result is 300 MiB. The limit for the six bytes of selection is 256 MiB
        // plus 16 times 6 bytes, or 268435552, so the result is refused. The growth allowed here,
        // 32 * 1024 KiB, is 32 MiB and far below what holding the result would take.
        if (c.status == PluginRunStatus::TooLarge) {
            EXPECT_EQ(r.length, std::uint64_t(300) << 20);
            EXPECT_EQ(r.limit, PluginResultLimit(6));
            // Refused without taking it in: this process did not grow by it.
            EXPECT_LT(PeakKiB() - before, 32 * 1024);
        }
        EXPECT_EQ(WaitForNoChildren(), 0);
    }
}

TEST(PluginHost, AbortEndsAPluginThatNeverReturns) {
    PluginCall call(TestPlugin("tp_runhang"), "Endlos",
                    [] { return std::optional<QByteArray>("text"); });
    // Abort() is called from the event loop after 300 ms. It has to lead to Finished, as the loop
    // in RunCall quits on nothing else.
    const PluginRunResult r = RunCall(call, 300, [&] { call.Abort(); });
    EXPECT_EQ(r.status, PluginRunStatus::Aborted);
    EXPECT_TRUE(r.result.isEmpty());
    EXPECT_EQ(WaitForNoChildren(), 0);
}

TEST(PluginHost, DestroyingARunningCallEndsItsHost) {
    {
        PluginCall call(TestPlugin("tp_runhang"), "Endlos",
                        [] { return std::optional<QByteArray>("text"); });
        QEventLoop loop;
        // Gives the call 200 ms of event handling, so that its host can start before the object is
        // destroyed.
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        // The call must still be running here, so that it is the destructor at the end of this
        // block that has to end the host.
        EXPECT_FALSE(call.finished());
    }
    EXPECT_EQ(WaitForNoChildren(), 0);
}

// Big texts cross to the host and back whole.
TEST(PluginHost, LargeSelectionsComeBackWhole) {
    QByteArray input, expected;
    const QByteArray line = "abc \xE4\xF6\xFC xyz 0123456789 \xFF\r\n";
    const QByteArray upper = "ABC \xC4\xD6\xDC XYZ 0123456789 \x9F\r\n";
    // Lines are 26 bytes long, so the loop stops after 806597 of them at 20971522 bytes, just past
    // 20 MiB. Upper-casing keeps the length, so both texts grow in step.
    while (input.size() < (20 << 20)) {
        input += line;
        expected += upper;
    }
    const PluginInfo info = DescribeDllPlugin(ShippedPlugin("Grossbuchstaben.dll"));
    const PluginRunResult r = RunDllPlugin(ShippedPlugin("Grossbuchstaben.dll"), info.name,
                                           [&] { return std::optional<QByteArray>(input); });
    ASSERT_EQ(r.status, PluginRunStatus::Ran);
    EXPECT_EQ(r.result.size(), expected.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would try to print both texts of 20 MiB on a
    // mismatch.
    EXPECT_TRUE(r.result == expected);
}

// The limit is 256 MiB plus 16 times the selection: 1 MiB gives 256 + 16 = 272, and 20 MiB gives
// 256 + 320 = 576. An empty selection still leaves the full 256 MiB for the result.
TEST(PluginHost, ResultLimitGrowsWithTheSelection) {
    EXPECT_EQ(PluginResultLimit(0), std::uint64_t(256) << 20);
    EXPECT_EQ(PluginResultLimit(1 << 20), std::uint64_t(272) << 20);
    EXPECT_EQ(PluginResultLimit(std::uint64_t(20) << 20), std::uint64_t(576) << 20);
}
