#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class QAction;

// The plug-in protocol: the folder plugins/ in the program folder holds DLL
// plug-ins (shared objects under a *.dll name) and EXE plug-ins (programs under
// a *.exe name). A DLL plug-in exports up to four C functions:
//
//   const char* pluginname(void);
//   const char* plugindescription(void);
//   int32_t     pluginbackvalue(void);
//   const char* pluginrun(const char* selectedText);
//
// Strings are NUL-terminated code page 1252 bytes. A returned string only has
// to stay valid until the call returns: the host copies it at once and never
// frees it. Nothing of a DLL plug-in stays loaded between calls.
namespace platform {

enum class PluginKind { Dll, Exe };

// Process-wide table of menu items filled while one kind is scanned, indexed
// from 0 by the number of files of that kind met so far; the scan of the next
// kind starts again at slot 0. Files past the last slot get no slot but are
// still listed.
inline constexpr int kPluginSlotCount = 31;
extern std::array<QAction*, kPluginSlotCount> PluginMenuItems;

// <program folder>/plugins
QString PluginDir();

// The entries of `dir` whose names end in the extension of `mask` ("*.dll" or
// "*.exe"), ignoring case: files, folders and broken links alike, no
// subfolders. The order is fixed: names compared without case first, then
// with case, so the menu does not depend on the file system's directory order.
// A folder that does not exist gives an empty list.
QStringList ListPluginFiles(const QString& dir, const QString& mask);

// File name -> item identifier: "." -> "PUNKT", then "-" -> "MINUS", then
// " " -> "SPACE" (case-sensitive), and back in the same order.
QString EncodePluginIdentifier(const QString& fileName);
QString DecodePluginIdentifier(const QString& identifier);

// Letters, digits and underscores, not starting with a digit (ASCII only).
bool IsValidPluginIdentifier(const QString& identifier);

// Menu text of a "pluginbackvalue" result; empty for an unknown kind.
QString PluginKindText(std::int32_t kind);

// What the scan learns about one file.
struct PluginInfo {
    bool loaded = false;     // false: "Fehler beim Laden der Plugins!"
    QByteArray name;         // 1252 bytes; empty when the export is missing
    QByteArray description;  // 1252 bytes; empty when the export is missing
    std::int32_t kind = 0;   // 0 when the export is missing
};

// Loads the DLL, calls its three describing functions and unloads it.
PluginInfo DescribeDllPlugin(const QString& path);

// An EXE plug-in "loads" when it is something this machine can run: an ELF
// executable of this process's machine type and word size, or a script
// starting with "#!", in both cases a regular file with execute permission.
bool IsRunnableExecutable(const QString& path);

// Captions of menu items: name " | " description " | " kind text, all three
// empty for a file that did not load.
QString DllPluginCaption(const PluginInfo& info);
// The file name with every ".exe" (lower case only) removed, then " | EXE-Plugin".
QString ExePluginCaption(const QString& fileName);

// The plug-in name a click compares: the caption before its first "|", blanks
// at its end removed, then every "&" removed.
QString PluginNameFromCaption(const QString& caption);

// True when the file is started as an EXE plug-in: it ends in ".exe" exactly,
// in lower case. Anything else is handled as a DLL plug-in.
bool IsExePluginFile(const QString& fileName);

// Outcome of one DLL plug-in call.
enum class PluginRunStatus {
    NotLoaded,     // the file could not be loaded
    NameMismatch,  // "pluginname" (or its absence) does not give `expectedName`
    NoRunExport,   // no "pluginrun"
    Cancelled,     // `prepareInput` gave no text; nothing was called
    Ran,           // "pluginrun" was called; `result` holds its copied text
};

struct PluginRunResult {
    PluginRunStatus status = PluginRunStatus::NotLoaded;
    QByteArray result;  // empty for a null result
};

// Loads the DLL for this one call. When it exports "pluginrun" and its
// "pluginname" equals `expectedName` byte for byte (a missing export counts as
// the empty name), calls `prepareInput` to get the text to hand over, calls
// "pluginrun" with it, copies the result and unloads the library again. When
// `prepareInput` gives no value, nothing is called.
template <typename Prepare>
PluginRunResult RunDllPlugin(const QString& path, const QByteArray& expectedName,
                             Prepare&& prepareInput);

namespace detail {
struct PluginLibrary {
    void* handle = nullptr;
    explicit PluginLibrary(const QString& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    void* Symbol(const char* name) const;
};
QByteArray CopyPluginString(const char* text);
}  // namespace detail

template <typename Prepare>
PluginRunResult RunDllPlugin(const QString& path, const QByteArray& expectedName,
                             Prepare&& prepareInput) {
    using TextFn = const char* (*)();
    using RunFn = const char* (*)(const char*);
    PluginRunResult out;
    detail::PluginLibrary lib(path);
    if (!lib.handle) return out;
    QByteArray name;
    if (auto fn = reinterpret_cast<TextFn>(lib.Symbol("pluginname"))) {
        name = detail::CopyPluginString(fn());
    }
    auto run = reinterpret_cast<RunFn>(lib.Symbol("pluginrun"));
    if (!run) {
        out.status = PluginRunStatus::NoRunExport;
        return out;
    }
    if (name != expectedName) {
        out.status = PluginRunStatus::NameMismatch;
        return out;
    }
    std::optional<QByteArray> input = prepareInput();
    if (!input) {
        out.status = PluginRunStatus::Cancelled;
        return out;
    }
    // constData() of a QByteArray is always NUL-terminated, also when empty.
    out.result = detail::CopyPluginString(run(input->constData()));
    out.status = PluginRunStatus::Ran;
    return out;
}

}  // namespace platform
