/*
 * Keeps the registry keys and string values of one root in memory and mirrors them in a UTF-8 text
 * file. Load replaces the memory contents by parsing that file, the key and value methods touch
 * memory only, and Save writes everything out again. Since Save replaces the whole file and
 * neither it nor Load takes the lock, an UpdateLock has to be held from Load through the edits to
 * Save, or changes another process saves in between are lost.
 */
#include "platform/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/text_codes.h"
#include "platform/text_file.h"

namespace platform {

namespace {

// The characters a quoted value escapes, each with the letter behind its backslash.
constexpr std::pair<char16_t, char16_t> kValueEscapes[] = {
    {u'\\', u'\\'}, {u'"', u'"'}, {u'\n', u'n'}, {u'\r', u'r'}, {u'\t', u't'},
};

// Escaping line breaks keeps each value on one line, which Load relies on when it splits the file
// at LF. C:\a is written as "C:\\a".
QString QuoteValue(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        const auto* e = std::find_if(std::begin(kValueEscapes), std::end(kValueEscapes),
                                     [c](const auto& e) { return e.first == c.unicode(); });
        if (e != std::end(kValueEscapes)) {
            out += QLatin1Char('\\');
            out += QChar(e->second);
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Reads a quoted string starting at `pos` (on the opening quote); leaves `pos`
// behind the closing quote.
std::optional<QString> UnquoteValue(const QString& line, qsizetype& pos) {
    if (pos >= line.size() || line[pos] != QLatin1Char('"')) return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return out;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash at the end of the line, an unknown letter behind one and a missing closing
        // quote each fail the whole string; no partial text is returned.
        if (++pos >= line.size()) return std::nullopt;
        const char16_t letter = line[pos].unicode();
        const auto* e = std::find_if(std::begin(kValueEscapes), std::end(kValueEscapes),
                                     [letter](const auto& e) { return e.second == letter; });
        if (e == std::end(kValueEscapes)) return std::nullopt;
        out += QChar(e->first);
    }
    return std::nullopt;
}

// Key paths sit on one line: "%", CR and LF are written as %25, %0D, %0A (in this order, so
// that decoding in the reverse order restores them).
constexpr std::pair<QLatin1StringView, QLatin1StringView> kKeyLineEscapes[] = {
    {QLatin1StringView("%"), QLatin1StringView("%25")},
    {QLatin1StringView("\r"), QLatin1StringView("%0D")},
    {QLatin1StringView("\n"), QLatin1StringView("%0A")},
};

QString EncodeKeyLine(const QString& key) {
    return EncodeTexts(key, kKeyLineEscapes);
}

// Ignoring case accepts %0d as well as %0D.
QString DecodeKeyLine(const QString& line) {
    return DecodeTexts(line, kKeyLineEscapes, Qt::CaseInsensitive);
}

QString UnreadableStore(const QString& path, int err) {
    return QStringLiteral("Die Registry „%1“ kann nicht gelesen werden: %2")
        .arg(path, SystemErrorReason(err));
}

}  // namespace

QString RegistryStore::Folder() {
    const QByteArray forced = qgetenv("QP_REGISTRY_DIR");
    if (!forced.isEmpty()) return QDir(QString::fromLocal8Bit(forced)).absolutePath();
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Quillpad/registry");
}

RegistryStore::RegistryStore(QString rootName, QString folder)
    : root_(std::move(rootName)), folder_(std::move(folder)) {}

QString RegistryStore::FilePath() const {
    return QDir(folder_).filePath(root_ + QStringLiteral(".reg"));
}

QString RegistryStore::Normalize(const QString& key) {
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

// The old contents go first, so after a failure the store is empty. Saving it then would replace
// the file on disk with an empty root, so the result must be checked before Save.
bool RegistryStore::Load(QString* error) {
    keys_.clear();
    const QByteArray nativePath = QFile::encodeName(FilePath());
    // Only a file that is really absent is an empty root; a folder that may
    // not be searched hides the file and must not look like a fresh store.
    struct stat st {};
    if (::stat(nativePath.constData(), &st) != 0) {
        // A missing folder gives ENOENT too, so the first run starts with an empty root and counts
        // as success.
        if (errno == ENOENT) return true;
        if (error) *error = UnreadableStore(FilePath(), errno);
        return false;
    }
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = UnreadableStore(FilePath(), errno);
        return false;
    }
    QFile file;
    // AutoCloseHandle hands the descriptor to the QFile, which closes it on each return below,
    // including those for malformed lines.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error) *error = UnreadableStore(FilePath(), EIO);
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    Key* current = nullptr;
    int lineNo = 0;
    for (QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        ++lineNo;
        QString line = raw.toString();
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // Comments are not kept in memory; the next Save writes only its own heading line.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        // One bad line rejects the whole file and drops the keys read so far, so a half-read store
        // is not mistaken for a complete one.
        auto malformed = [&] {
            if (error)
                *error = QStringLiteral("Zeile %1 von %2 ist ungültig").arg(lineNo).arg(FilePath());
            keys_.clear();
            return false;
        };
        if (line.startsWith(QLatin1Char('['))) {
            // EncodeKeyLine leaves brackets alone, so a key may contain "]" and the last one on
            // the line ends it: [a]b] names the key a]b.
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            if (close < 1) return malformed();
            const QString path = Normalize(DecodeKeyLine(line.mid(1, close - 1)));
            if (path.isEmpty()) return malformed();
            // A key listed twice is merged, with later values replacing earlier ones of the same
            // name. Parents are not added here, unlike in CreateKey.
            Key& k = keys_[path];
            if (k.path.isEmpty()) k.path = path;
            current = &k;
            continue;
        }
        if (!current) return malformed();
        qsizetype pos = 0;
        QString name;
        // "@" stands for the value with the empty name, the form Save writes for it.
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else {
            auto n = UnquoteValue(line, pos);
            if (!n) return malformed();
            name = *n;
        }
        if (pos >= line.size() || line[pos] != QLatin1Char('=')) return malformed();
        ++pos;
        auto value = UnquoteValue(line, pos);
        // Nothing may follow the closing quote, not even a blank.
        if (!value || pos != line.size()) return malformed();
        current->values[name] = *value;
    }
    return true;
}

// The lock sits on a file of its own because Save puts a new file in place of the .reg file; a
// lock on that one would stay with the replaced file and no longer exclude anyone.
RegistryStore::UpdateLock::UpdateLock(const RegistryStore& store) {
    if (!QDir().mkpath(store.folder_)) {
        error_ = QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(store.folder_);
        return;
    }
    const QByteArray path =
        QFile::encodeName(QDir(store.folder_).filePath(store.root_ + QStringLiteral(".lock")));
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file made by someone else may still be opened for reading, which
    // is enough for flock.
    if (fd_ < 0) fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = SystemErrorReason(errno);
        return;
    }
    int rc;
    do {
        // Waits without a time limit until the other holder lets go; a signal only restarts the
        // wait.
        rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        error_ = SystemErrorReason(errno);
        ::close(fd_);
        fd_ = -1;
    }
}

RegistryStore::UpdateLock::~UpdateLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

bool RegistryStore::CanWrite() const {
    QFileInfo dir(folder_);
    if (!dir.exists()) {
        // The folder would be created by Save: its nearest existing parent
        // must be writable.
        QString parent = folder_;
        // For /a/b/c with only /a present this climbs over /a/b to /a and tests that. The root
        // folder is its own parent, which ends the loop.
        while (!QFileInfo(parent).exists()) {
            const QString up = QFileInfo(parent).absolutePath();
            if (up == parent) return false;
            parent = up;
        }
        return QFileInfo(parent).isDir() && QFileInfo(parent).isWritable();
    }
    if (!dir.isDir() || !dir.isWritable()) return false;
    const QFileInfo file(FilePath());
    // Read access counts too, because a store has to be loaded before it can be updated.
    return !file.exists() || (file.isFile() && file.isWritable() && file.isReadable());
}

bool RegistryStore::KeyExists(const QString& key) const {
    const QString path = Normalize(key);
    return !path.isEmpty() && keys_.count(path) != 0;
}

// Adds each ancestor as well: A\B\C creates A, A\B and A\B\C. Existing keys keep their values and
// spelling, and an empty path adds nothing.
void RegistryStore::CreateKey(const QString& key) {
    const QStringList parts = Normalize(key).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& p : parts) {
        path = path.isEmpty() ? p : path + QLatin1Char('\\') + p;
        Key& k = keys_[path];
        if (k.path.isEmpty()) k.path = path;
    }
}

// Removes the key with everything below it, in memory only. False when the key itself has no
// entry, even if keys below it do.
bool RegistryStore::DeleteKey(const QString& key) {
    const QString path = Normalize(key);
    auto it = keys_.find(path);
    if (path.isEmpty() || it == keys_.end()) return false;
    // The trailing backslash limits the match to real subkeys: deleting A\B takes A\B\C but leaves
    // A\BC.
    const QString prefix = path + QLatin1Char('\\');
    for (auto i = keys_.begin(); i != keys_.end();) {
        if (i->first.compare(path, Qt::CaseInsensitive) == 0 ||
            i->first.startsWith(prefix, Qt::CaseInsensitive)) {
            i = keys_.erase(i);
        } else {
            ++i;
        }
    }
    return true;
}

// A missing key and a missing value both give no result, while a stored empty text is returned as
// such.
std::optional<QString> RegistryStore::ReadValue(const QString& key, const QString& name) const {
    auto it = keys_.find(Normalize(key));
    if (it == keys_.end()) return std::nullopt;
    auto v = it->second.values.find(name);
    if (v == it->second.values.end()) return std::nullopt;
    return v->second;
}

void RegistryStore::WriteValue(const QString& key, const QString& value, const QString& name) {
    CreateKey(key);
    keys_[Normalize(key)].values[name] = value;
}

bool RegistryStore::Save(QString* error) const {
    if (!QDir().mkpath(folder_)) {
        if (error) *error = QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(folder_);
        return false;
    }
    QString text = QStringLiteral("; Quillpad-Registry: %1\n").arg(root_);
    // Keys without values still get their header line, so they survive the next Load.
    for (const auto& [path, key] : keys_) {
        text += QLatin1Char('[') + EncodeKeyLine(key.path) + QStringLiteral("]\n");
        for (const auto& [name, value] : key.values) {
            text += name.isEmpty() ? QStringLiteral("@") : QuoteValue(name);
            text += QLatin1Char('=') + QuoteValue(value) + QLatin1Char('\n');
        }
    }
    // QSaveFile writes to a temporary file that commit() renames over the old one. Readers
    // therefore see either the old or the new contents, and a failed write leaves the old file in
    // place.
    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace platform
