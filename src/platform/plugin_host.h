#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QSocketNotifier;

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
// frees it. DLL plug-ins are loaded by a host program in a process of its own
// (see plughost/protocol.h), one host per call or scan, so that a plug-in that
// crashes or loops cannot end or freeze the editor.
namespace platform {

namespace detail {
class HostProcess;
}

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

// How long the host may take over one file of the scan before the file
// counts as not loadable.
inline constexpr int kDescribeTimeoutMs = 2000;

// Asks the host program for the three describing functions of each DLL, all
// files in one host. A file that crashes the host or takes longer than
// `timeoutMs` counts as not loaded; the host is started again for the rest.
// Without the host program no file loads.
std::vector<PluginInfo> DescribeDllPlugins(const QStringList& paths,
                                           int timeoutMs = kDescribeTimeoutMs);
// Starts the host that describes the DLLs now in the plug-in folder, so that
// it does its work while the window is being built; DescribeDllPlugins takes
// its answers when it is asked for the same files.
void PrefetchDllPluginDescriptions();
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
    Cancelled,     // `prepareInput` gave no text; "pluginrun" was not called
    Ran,           // "pluginrun" returned; `result` holds its text
    Crashed,       // the plug-in ended the host before it answered
    Aborted,       // Abort() ended the host
    TooLarge,      // the result was longer than the limit; nothing of it kept
    NoHost,        // the host program could not be started
};

struct PluginRunResult {
    PluginRunStatus status = PluginRunStatus::NotLoaded;
    QByteArray result;         // empty for a null result
    std::uint64_t length = 0;  // TooLarge: the length the plug-in returned
    std::uint64_t limit = 0;   // TooLarge: the longest result taken
};

// The longest result taken for a selection of `inputBytes`: 16 times the
// selection plus 256 MiB, so that any sane transformation fits and the
// editor's memory stays bounded.
std::uint64_t PluginResultLimit(std::uint64_t inputBytes);

// One call of a DLL plug-in, run by the host program while the event loop
// goes on. The host loads the file and, when it exports "pluginrun" and its
// "pluginname" equals `expectedName` byte for byte (a missing export counts
// as the empty name), asks `prepareInput` for the text to hand over, calls
// "pluginrun" with it and sends the result back. When `prepareInput` gives no
// value, nothing is called. Finished() is emitted once, from the event loop;
// destroying the call ends a host that still runs.
class PluginCall : public QObject {
    Q_OBJECT

  public:
    using Prepare = std::function<std::optional<QByteArray>()>;
    PluginCall(const QString& path, const QByteArray& expectedName, Prepare prepareInput,
               QObject* parent = nullptr);
    ~PluginCall() override;

    // Ends the host; the call finishes as Aborted unless it already finished.
    void Abort();
    bool finished() const { return finished_; }
    const PluginRunResult& result() const { return result_; }

  signals:
    void Finished();

  private:
    void OnWritable();
    void OnReadable();
    void OnStatus(unsigned char status);
    void OnResultHeader();
    void Send(const QByteArray& bytes, int fd = -1);
    void Finish(PluginRunStatus status);

    std::unique_ptr<detail::HostProcess> host_;
    Prepare prepareInput_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QByteArray pending_;  // requests not yet written, from pendingOffset_ on
    qsizetype pendingOffset_ = 0;
    int pendingFd_ = -1;  // goes along with the pending bytes
    enum class Phase { Status, ResultHeader } phase_ = Phase::Status;
    QByteArray header_;
    qsizetype received_ = 0;  // of the header
    int resultFd_ = -1;       // the memory file with the result
    std::uint64_t limit_ = 0;
    bool finished_ = false;
    PluginRunResult result_;
};

// A call run to its end in a local event loop, without any window.
PluginRunResult RunDllPlugin(const QString& path, const QByteArray& expectedName,
                             const PluginCall::Prepare& prepareInput);

}  // namespace platform
