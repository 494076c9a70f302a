/*
 * Finds plugins, asks for their descriptions and runs them in a separate host process, so that a
 * plugin that crashes or hangs takes down the host and not the editor. Descriptions are read in a
 * blocking loop with a time limit per file, and a new host takes over after a lost one. A run is a
 * small state machine on socket notifiers: the expected name goes out, a status comes back, then
 * text and result travel as descriptors beside short length messages. Every end of a started run
 * passes through Finish, which closes descriptors and releases or kills the host. Identifiers,
 * menu captions and the check for runnable files complete it.
 */
#include "platform/plugin_host.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/codepage.h"
#include "platform/plugin_host_process.h"
#include "platform/program_dir.h"
#include "platform/text_codes.h"
#include "plughost/channel.h"
#include "plughost/protocol.h"

namespace platform {

std::array<QAction*, kPluginSlotCount> PluginMenuItems{};

QString PluginDir() {
    return ProgramFile(QStringLiteral("plugins"));
}

// Only a leading star of the mask has a meaning; the rest is compared as a plain suffix in any
// case, so "*.dll" also finds "A.DLL". A missing folder gives an empty list.
QStringList ListPluginFiles(const QString& dir, const QString& mask) {
    QDir folder(dir);
    if (!folder.exists()) return {};
    const QString suffix = mask.startsWith(QLatin1Char('*')) ? mask.mid(1) : mask;
    // System also lists broken links and special files: they are entries of
    // the folder and get the load error like any other unloadable file.
    const QStringList all = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList out;
    for (const QString& n : all) {
        if (n.endsWith(suffix, Qt::CaseInsensitive)) out << n;
    }
    // The second comparison orders names that differ only in case, such as "a.dll" and "A.dll".
    // The folder is read unsorted, and without a fixed order two scans could give different lists,
    // which would make a prefetched scan useless.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

// The characters of a file name that an identifier spells out, and their words. Decoding goes
// from PUNKT to SPACE, so that "MINUSPACE" reads as "-PACE".
constexpr std::pair<QLatin1StringView, QLatin1StringView> kIdentifierWords[] = {
    {QLatin1StringView(" "), QLatin1StringView("SPACE")},
    {QLatin1StringView("-"), QLatin1StringView("MINUS")},
    {QLatin1StringView("."), QLatin1StringView("PUNKT")},
};

// With the table above, "a-b.dll" becomes "aMINUSbPUNKTdll".
QString EncodePluginIdentifier(const QString& fileName) {
    return EncodeTexts(fileName, kIdentifierWords);
}

QString DecodePluginIdentifier(const QString& identifier) {
    return DecodeTexts(identifier, kIdentifierWords);
}

// Accepts ASCII letters, digits and underscores, with no digit in front: "html2" passes, "2html"
// and names with umlauts do not.
bool IsValidPluginIdentifier(const QString& identifier) {
    if (identifier.isEmpty()) return false;
    for (qsizetype i = 0; i < identifier.size(); ++i) {
        const char16_t c = identifier[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

// The number comes from the plugin and may be anything; an unknown kind gives an empty text.
QString PluginKindText(std::int32_t kind) {
    switch (kind) {
        case 0:
            return QStringLiteral("keine Werterückgabe");
        case 1:
            return QStringLiteral("Text zum/vom Plugin");
        case 2:
            return QStringLiteral("Dateiname von Plugin");
        case 3:
            return QStringLiteral("Dateiname zum Plugin");
        default:
            return {};
    }
}

namespace {

// Writes the value in the machine's own byte order. That is enough because the host runs on the
// same machine.
template <typename T>
QByteArray Bytes(T value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// Copies instead of casting the pointer, since a value inside a message may be unaligned. The
// caller must have checked that enough bytes are there.
template <typename T>
T Take(const char* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// One record of a describing host from the front of `buffer`: the bytes it
// used, or 0 while it is incomplete.
qsizetype TakeRecord(const QByteArray& buffer, PluginInfo& info) {
    const char* p = buffer.constData();
    const qsizetype size = buffer.size();
    // A record is a loaded flag of 1 byte, two texts with a 4-byte length each, and a 4-byte kind.
    // Name "abc" with an empty description takes 1 + 4 + 3 + 4 + 0 + 4 = 16 bytes.
    qsizetype at = 1;
    if (size < at) return 0;
    // Filled on the side, so info stays untouched while the record is incomplete. The next call
    // parses again from the start.
    PluginInfo read;
    read.loaded = p[0] != 0;
    bool broken = false;
    for (QByteArray* text : {&read.name, &read.description}) {
        if (size < at + 4) return 0;
        const auto length = Take<std::uint32_t>(p + at);
        at += 4;
        if (length > plughost::kMaxDescribeText) {
            // The record is still read to its end, so the following one is found at the right
            // place, but the caller gets an empty PluginInfo.
            broken = true;  // nothing of it follows
            continue;
        }
        if (size < at + qsizetype(length)) return 0;
        *text = QByteArray(p + at, length);
        at += length;
    }
    if (size < at + 4) return 0;
    read.kind = Take<std::int32_t>(p + at);
    at += 4;
    info = broken ? PluginInfo{} : read;
    return at;
}

detail::HostProcess StartDescribing(const QStringList& paths) {
    QStringList arguments{QStringLiteral("describe")};
    // Absolute: a name without a slash would make dlopen search the library path.
    for (const QString& path : paths) arguments << QFileInfo(path).absoluteFilePath();
    return detail::HostProcess(arguments);
}

// The host PrefetchDllPluginDescriptions started, with the files it describes.
struct Prefetched {
    QStringList paths;
    detail::HostProcess host;
};
std::optional<Prefetched>& PrefetchedScan() {
    // Never destroyed: a host still waiting at exit ends with the editor.
    static auto* scan = new std::optional<Prefetched>;
    return *scan;
}

}  // namespace

// Starts the description ahead of time, so that DescribeDllPlugins finds part of the work done. It
// pays off only if that call gets exactly the same paths in the same order.
void PrefetchDllPluginDescriptions() {
    const QString folder = PluginDir();
    QStringList paths;
    for (const QString& file : ListPluginFiles(folder, QStringLiteral("*.dll")))
        paths << QDir(folder).filePath(file);
    // An earlier scan is dropped even if the folder now has no plugins.
    PrefetchedScan().reset();
    if (paths.isEmpty()) return;
    detail::HostProcess host = StartDescribing(paths);
    if (host.running()) PrefetchedScan() = Prefetched{paths, std::move(host)};
}

// Returns one entry per path, in the same order; a file that could not be described keeps a
// default PluginInfo. The host answers in the order of its arguments, so the next record belongs
// to infos[next]. The time limit applies to each file, not to the whole list.
std::vector<PluginInfo> DescribeDllPlugins(const QStringList& paths, int timeoutMs) {
    std::vector<PluginInfo> infos(static_cast<std::size_t>(paths.size()));
    // A host started ahead for these very files has done part of the work.
    std::optional<Prefetched> prefetched = std::exchange(PrefetchedScan(), std::nullopt);
    if (prefetched && prefetched->paths != paths) prefetched.reset();
    qsizetype next = 0;
    while (next < paths.size()) {
        // A new host gets only the files still open. If the third of five crashes its host, the
        // next one starts with the fourth.
        detail::HostProcess host =
            prefetched ? std::move(prefetched->host) : StartDescribing(paths.mid(next));
        prefetched.reset();
        if (!host.running()) break;  // the rest stays not loaded
        QByteArray buffer;
        QDeadlineTimer deadline(timeoutMs);
        bool lost = false;
        while (next < paths.size()) {
            // One read may bring several records, so the buffer is emptied before waiting again.
            if (const qsizetype used = TakeRecord(buffer, infos[std::size_t(next)])) {
                buffer.remove(0, used);
                ++next;
                deadline.setRemainingTime(timeoutMs);
                continue;
            }
            pollfd p{host.fd(), POLLIN, 0};
            // Once the time is up this still asks with a wait of 0, so an answer that has already
            // arrived counts.
            const int rc = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
            if (rc < 0 && errno == EINTR) continue;
            if (rc <= 0) {
                lost = true;  // the file hangs
                break;
            }
            char chunk[1 << 16];
            const ssize_t n = ::read(host.fd(), chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                lost = true;  // the file crashed the host
                break;
            }
            buffer.append(chunk, n);
        }
        if (lost) {
            infos[std::size_t(next)] = PluginInfo{};
            ++next;  // this host ends with `host`; a new one takes the rest
        } else {
            // All records are in, so this host may end by itself.
            host.Release();
        }
    }
    return infos;
}

PluginInfo DescribeDllPlugin(const QString& path) {
    return DescribeDllPlugins({path}).front();
}

// An input of 1 MiB allows 16 + 256 = 272 MiB; the fixed part leaves room for plugins that create
// text from an empty selection.
std::uint64_t PluginResultLimit(std::uint64_t inputBytes) {
    return 16 * inputBytes + (std::uint64_t(256) << 20);
}

// Starts the host and sends the plugin name it must find. If no host starts, the call is finished
// at once without a signal, as nobody can be connected yet; callers must test finished() before
// they wait for Finished.
PluginCall::PluginCall(const QString& path, const QByteArray& expectedName, Prepare prepareInput,
                       QObject* parent)
    : QObject(parent), prepareInput_(std::move(prepareInput)) {
    host_ = std::make_unique<detail::HostProcess>(
        QStringList{QStringLiteral("run"), QFileInfo(path).absoluteFilePath()});
    if (!host_->running()) {
        finished_ = true;
        result_.status = PluginRunStatus::NoHost;
        return;
    }
    readNotifier_ = new QSocketNotifier(host_->fd(), QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &PluginCall::OnReadable);
    writeNotifier_ = new QSocketNotifier(host_->fd(), QSocketNotifier::Write, this);
    // A socket is writable most of the time, so this notifier would fire without pause. OnWritable
    // switches it on only while bytes are stuck.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &PluginCall::OnWritable);
    Send(Bytes(std::uint32_t(expectedName.size())) + expectedName);
}

PluginCall::~PluginCall() {
    // The notifiers go before the descriptor they watch is closed.
    delete readNotifier_;
    delete writeNotifier_;
    // Finish sets both descriptors to -1, so these are closed here only when the call is destroyed
    // before its end.
    if (pendingFd_ >= 0) ::close(pendingFd_);
    if (resultFd_ >= 0) ::close(resultFd_);
}

// Emits Finished before it returns; on a finished call it does nothing.
void PluginCall::Abort() {
    if (!finished_) Finish(PluginRunStatus::Aborted);
}

// Takes over fd, which is closed after sending or at the end of the call. Writes at once and
// leaves to the notifier only what the socket does not accept.
void PluginCall::Send(const QByteArray& bytes, int fd) {
    pending_ += bytes;
    if (fd >= 0) pendingFd_ = fd;
    OnWritable();
}

void PluginCall::OnWritable() {
    while (pendingOffset_ < pending_.size() && !finished_) {
        // A descriptor travels with the first byte still pending; only the
        // text's length message has one, and nothing is pending before it.
        const ssize_t n = plughost::SendWithFd(host_->fd(), pending_.constData() + pendingOffset_,
                                               std::size_t(pending_.size() - pendingOffset_),
                                               pendingFd_, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            writeNotifier_->setEnabled(true);
            return;
        }
        // Not treated as the end of the call: a status the host sent before it went may still be
        // waiting to be read.
        if (n < 0) break;  // the host is gone; reading tells how it ended
        // The first bytes accepted carried the descriptor, and the host now has its own. Sending
        // it again with the rest would hand over a second one.
        if (pendingFd_ >= 0) {
            ::close(pendingFd_);
            pendingFd_ = -1;
        }
        pendingOffset_ += n;
    }
    pending_.clear();
    pendingOffset_ = 0;
    if (!finished_) writeNotifier_->setEnabled(false);
}

void PluginCall::OnReadable() {
    while (!finished_) {
        // Computed anew in each round, because OnStatus moves the phase from the 1-byte status to
        // the 9-byte result header.
        const qsizetype headerSize = phase_ == Phase::Status ? 1 : 1 + 8;
        header_.resize(headerSize);
        const ssize_t n =
            plughost::ReceiveWithFd(host_->fd(), header_.data() + received_,
                                    std::size_t(headerSize - received_), resultFd_, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) {
            // The host ended before its answer was complete.
            Finish(PluginRunStatus::Crashed);
            return;
        }
        // Messages may arrive in pieces. If 4 of 9 bytes are here, received_ keeps that count
        // until the notifier fires again and the other 5 are appended.
        received_ += n;
        if (received_ < headerSize) continue;
        received_ = 0;
        if (phase_ == Phase::Status)
            OnStatus(static_cast<unsigned char>(header_[0]));
        else
            OnResultHeader();
    }
}

void PluginCall::OnStatus(unsigned char status) {
    switch (static_cast<plughost::Status>(status)) {
        case plughost::Status::NotLoaded:
            return Finish(PluginRunStatus::NotLoaded);
        case plughost::Status::NameMismatch:
            return Finish(PluginRunStatus::NameMismatch);
        case plughost::Status::NoRunExport:
            return Finish(PluginRunStatus::NoRunExport);
        case plughost::Status::Ready:
            break;
        // A status that does not belong in this phase, Result included, is handled like a crash.
        default:
            return Finish(PluginRunStatus::Crashed);
    }
    // Asked for only now, when the plugin is loaded and its name matches, so no input is prepared
    // for a plugin that cannot run. No value means cancelled.
    const std::optional<QByteArray> input = prepareInput_();
    if (!input) return Finish(PluginRunStatus::Cancelled);
    // The text with its NUL (a QByteArray always has one, also when empty).
    const int fd = plughost::MemoryFile("plugin-selection", input->constData(),
                                        std::size_t(input->size()) + 1);
    if (fd < 0) return Finish(PluginRunStatus::NoHost);
    limit_ = PluginResultLimit(std::uint64_t(input->size()));
    phase_ = Phase::ResultHeader;
    // The message gives the length without the NUL: for "abc" it says 3 while the memory file
    // holds 4 bytes.
    Send(Bytes(std::uint64_t(input->size())) + Bytes(limit_), fd);
}

void PluginCall::OnResultHeader() {
    if (static_cast<plughost::Status>(header_[0]) != plughost::Status::Result)
        return Finish(PluginRunStatus::Crashed);
    const auto length = Take<std::uint64_t>(header_.constData() + 1);
    // Set before the checks, so a refusal as too large can still report both numbers.
    result_.length = length;
    result_.limit = limit_;
    // Refused before a byte of it is read: the editor's memory stays bounded.
    if (length > limit_) return Finish(PluginRunStatus::TooLarge);
    struct stat st {};
    // The file must have exactly the announced length, or the message and its contents do not
    // belong together.
    if (resultFd_ < 0 || ::fstat(resultFd_, &st) != 0 || std::uint64_t(st.st_size) != length)
        return Finish(PluginRunStatus::Crashed);
    try {
        result_.result.resize(qsizetype(length));
    } catch (const std::bad_alloc&) {
        return Finish(PluginRunStatus::TooLarge);
    }
    std::uint64_t done = 0;
    while (done < length) {
        // pread takes its own offset. The position of a passed descriptor is shared with the host
        // and may stand at the end after its writing.
        const ssize_t n =
            ::pread(resultFd_, result_.result.data() + done, length - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes before the full length means the file became shorter after the size check.
        if (n <= 0) return Finish(PluginRunStatus::Crashed);
        done += std::uint64_t(n);
    }
    Finish(PluginRunStatus::Ran);
}

// The first status wins; later calls return at once. Partly read results are dropped, so result_
// holds text only for Ran.
void PluginCall::Finish(PluginRunStatus status) {
    if (finished_) return;
    finished_ = true;
    result_.status = status;
    if (status != PluginRunStatus::Ran) result_.result = QByteArray();
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    pending_.clear();
    for (int* fd : {&pendingFd_, &resultFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    // A host that answered in full finishes on its own; any other is ended.
    const bool answered = status == PluginRunStatus::Ran || status == PluginRunStatus::NotLoaded ||
                          status == PluginRunStatus::NameMismatch ||
                          status == PluginRunStatus::NoRunExport;
    if (answered)
        host_->Release();
    else
        host_->Kill();
    // Comes last, when status, result and descriptors are settled, because a receiver may read the
    // result right away.
    emit Finished();
}

// Waits in a local event loop, so notifiers and the rest of the editor keep being served while the
// plugin runs. Finish is reached from that loop, so the signal cannot slip by before exec.
PluginRunResult RunDllPlugin(const QString& path, const QByteArray& expectedName,
                             const PluginCall::Prepare& prepareInput) {
    PluginCall call(path, expectedName, prepareInput);
    if (!call.finished()) {
        QEventLoop loop;
        QObject::connect(&call, &PluginCall::Finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return call.result();
}

namespace {

// The identifying bytes of an ELF header that must agree with ours.
struct ElfIdent {
    unsigned char elfClass = 0;
    unsigned char data = 0;
    std::uint16_t machine = 0;
    std::uint16_t type = 0;
    bool valid = false;
};

// Leaves valid false for a file that cannot be opened, is too short or lacks the ELF magic. The
// buffer fits the 64-byte header, but the 52 bytes of a 32-bit one are enough.
ElfIdent ReadElfIdent(const char* path) {
    ElfIdent id;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return id;
    unsigned char head[sizeof(Elf64_Ehdr)] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // e_type and e_machine sit at the same offsets in 32- and 64-bit headers.
    if (n < static_cast<ssize_t>(sizeof(Elf32_Ehdr))) return id;
    if (std::memcmp(head, ELFMAG, SELFMAG) != 0) return id;
    id.elfClass = head[EI_CLASS];
    id.data = head[EI_DATA];
    const bool little = id.data == ELFDATA2LSB;
    // Joins two bytes in the order the file itself declares: 3E 00 in a little-endian file and 00
    // 3E in a big-endian one both give 62.
    auto u16 = [&](int off) {
        return static_cast<std::uint16_t>(little ? head[off] | (head[off + 1] << 8)
                                                 : (head[off] << 8) | head[off + 1]);
    };
    id.type = u16(offsetof(Elf64_Ehdr, e_type));
    id.machine = u16(offsetof(Elf64_Ehdr, e_machine));
    id.valid = true;
    return id;
}

// Read once and kept, since the running program does not change its format.
const ElfIdent& OwnElfIdent() {
    static const ElfIdent own = ReadElfIdent("/proc/self/exe");
    return own;
}

}  // namespace

bool IsRunnableExecutable(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isExecutable()) return false;
    const QByteArray file = QFile::encodeName(fi.absoluteFilePath());
    // Asks the kernel as well, which also refuses files on a file system mounted noexec; the
    // permission bits do not show that.
    if (::access(file.constData(), X_OK) != 0) return false;
    char start[2] = {};
    QFile f(fi.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly) || f.read(start, 2) != 2) return false;
    // Scripts are accepted by their first two bytes; the ELF comparison does not apply to them.
    if (start[0] == '#' && start[1] == '!') return true;
    const ElfIdent other = ReadElfIdent(file.constData());
    const ElfIdent& own = OwnElfIdent();
    // Class, byte order and machine must match the editor's own. ET_DYN is accepted because
    // position-independent executables have that type.
    return other.valid && own.valid && other.elfClass == own.elfClass && other.data == own.data &&
           other.machine == own.machine && (other.type == ET_EXEC || other.type == ET_DYN);
}

// A plugin that is not loaded keeps the separators with empty fields, from which
// PluginNameFromCaption gets an empty name.
QString DllPluginCaption(const PluginInfo& info) {
    if (!info.loaded) return QStringLiteral(" |  | ");
    return DecodeCp1252(info.name) + QStringLiteral(" | ") + DecodeCp1252(info.description) +
           QStringLiteral(" | ") + PluginKindText(info.kind);
}

QString ExePluginCaption(const QString& fileName) {
    QString base = fileName;
    // Removes the text wherever it occurs, in lower case only: "a.exe.exe" becomes "a".
    base.remove(QStringLiteral(".exe"), Qt::CaseSensitive);
    return base + QStringLiteral(" | EXE-Plugin");
}

// Takes the part before the first bar, without trailing spaces and mnemonic marks: "&Sort | Lines
// | " gives "Sort".
QString PluginNameFromCaption(const QString& caption) {
    QString name = caption.section(QLatin1Char('|'), 0, 0);
    qsizetype end = name.size();
    while (end > 0 && name[end - 1] == QLatin1Char(' ')) --end;
    name.truncate(end);
    name.remove(QLatin1Char('&'));
    return name;
}

// Case matters here, unlike in ListPluginFiles: "TOOL.EXE" is not an EXE plugin.
bool IsExePluginFile(const QString& fileName) {
    return fileName.endsWith(QStringLiteral(".exe"), Qt::CaseSensitive);
}

}  // namespace platform
