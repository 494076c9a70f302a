#include "platform/plugin_host.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/program_dir.h"

namespace platform {

std::array<QAction*, kPluginSlotCount> PluginMenuItems{};

QString PluginDir() {
    return ProgramFile(QStringLiteral("plugins"));
}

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
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

QString EncodePluginIdentifier(const QString& fileName) {
    QString id = fileName;
    id.replace(QLatin1Char('.'), QStringLiteral("PUNKT"));
    id.replace(QLatin1Char('-'), QStringLiteral("MINUS"));
    id.replace(QLatin1Char(' '), QStringLiteral("SPACE"));
    return id;
}

QString DecodePluginIdentifier(const QString& identifier) {
    QString name = identifier;
    name.replace(QStringLiteral("PUNKT"), QStringLiteral("."));
    name.replace(QStringLiteral("MINUS"), QStringLiteral("-"));
    name.replace(QStringLiteral("SPACE"), QStringLiteral(" "));
    return name;
}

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

namespace detail {

PluginLibrary::PluginLibrary(const QString& path) {
    // A path without a slash would make dlopen search the library path.
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // RTLD_NOW: a library with unresolved symbols fails here, not in a call.
    handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
}

PluginLibrary::~PluginLibrary() {
    if (handle) dlclose(handle);
}

void* PluginLibrary::Symbol(const char* name) const {
    return handle ? dlsym(handle, name) : nullptr;
}

QByteArray CopyPluginString(const char* text) {
    return text ? QByteArray(text) : QByteArray();
}

}  // namespace detail

PluginInfo DescribeDllPlugin(const QString& path) {
    using TextFn = const char* (*)();
    using KindFn = std::int32_t (*)();
    PluginInfo info;
    detail::PluginLibrary lib(path);
    if (!lib.handle) return info;
    info.loaded = true;
    if (auto fn = reinterpret_cast<TextFn>(lib.Symbol("pluginname"))) {
        info.name = detail::CopyPluginString(fn());
    }
    if (auto fn = reinterpret_cast<TextFn>(lib.Symbol("plugindescription"))) {
        info.description = detail::CopyPluginString(fn());
    }
    if (auto fn = reinterpret_cast<KindFn>(lib.Symbol("pluginbackvalue"))) info.kind = fn();
    return info;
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
    auto u16 = [&](int off) {
        return static_cast<std::uint16_t>(little ? head[off] | (head[off + 1] << 8)
                                                 : (head[off] << 8) | head[off + 1]);
    };
    id.type = u16(offsetof(Elf64_Ehdr, e_type));
    id.machine = u16(offsetof(Elf64_Ehdr, e_machine));
    id.valid = true;
    return id;
}

const ElfIdent& OwnElfIdent() {
    static const ElfIdent own = ReadElfIdent("/proc/self/exe");
    return own;
}

}  // namespace

bool IsRunnableExecutable(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isExecutable()) return false;
    const QByteArray file = QFile::encodeName(fi.absoluteFilePath());
    if (::access(file.constData(), X_OK) != 0) return false;
    char start[2] = {};
    QFile f(fi.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly) || f.read(start, 2) != 2) return false;
    if (start[0] == '#' && start[1] == '!') return true;
    const ElfIdent other = ReadElfIdent(file.constData());
    const ElfIdent& own = OwnElfIdent();
    return other.valid && own.valid && other.elfClass == own.elfClass && other.data == own.data &&
           other.machine == own.machine && (other.type == ET_EXEC || other.type == ET_DYN);
}

QString DllPluginCaption(const PluginInfo& info) {
    if (!info.loaded) return QStringLiteral(" |  | ");
    return DecodeCp1252(info.name) + QStringLiteral(" | ") + DecodeCp1252(info.description) +
           QStringLiteral(" | ") + PluginKindText(info.kind);
}

QString ExePluginCaption(const QString& fileName) {
    QString base = fileName;
    base.remove(QStringLiteral(".exe"), Qt::CaseSensitive);
    return base + QStringLiteral(" | EXE-Plugin");
}

QString PluginNameFromCaption(const QString& caption) {
    QString name = caption.section(QLatin1Char('|'), 0, 0);
    qsizetype end = name.size();
    while (end > 0 && name[end - 1] == QLatin1Char(' ')) --end;
    name.truncate(end);
    name.remove(QLatin1Char('&'));
    return name;
}

bool IsExePluginFile(const QString& fileName) {
    return fileName.endsWith(QStringLiteral(".exe"), Qt::CaseSensitive);
}

}  // namespace platform
