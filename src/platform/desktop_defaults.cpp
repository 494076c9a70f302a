/*
 * Ties a viewer program into a freedesktop desktop: it writes or removes the user's desktop entry
 * and edits the default applications in a mimeapps.list held in memory as lines. The entry's Exec
 * line comes from the quoted program path, its MimeType line from the list of source types. For
 * the list, Load fills lines_, lookups and changes scan those lines afresh, and Save joins them
 * again. A change therefore reaches the disk only through Save, and saving without a Load first
 * would replace the file with just what was set since. Both files go out through the same atomic
 * write.
 */
#include "platform/desktop_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {

const QString kDefaultGroup = QStringLiteral("[Default Applications]");

// An argument of an Exec line. A plain path stays bare: the shell tools that
// look a default up (xdg-mime, xdg-open) take the first word literally and
// do not understand quotes. Anything else is quoted: the reserved characters
// get a backslash, "%" is doubled; then the string escapes of desktop files
// double every backslash once more.
QString QuoteExecArgument(const QString& arg) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(arg).hasMatch()) return arg;
    QString quoted;
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    // Runs after the loop so that the backslashes added there are doubled too: a$b becomes a\$b
    // and then a\\$b, and a single backslash in the path ends up as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Expects a trimmed line; the callers trim first, so an indented header is recognised as well.
bool IsGroupHeader(const QString& line) {
    return line.startsWith(QLatin1Char('['));
}

// QSaveFile writes to a temporary file that replaces the target only in commit(), so a failure
// before that leaves the old file as it was. `error` may be null.
bool WriteAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("„%1“ kann nicht geschrieben werden: %2").arg(path, reason);
        return false;
    };
    if (!QDir().mkpath(folder)) return fail(QStringLiteral("Ordner kann nicht angelegt werden"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit()) return fail(file.errorString());
    return true;
}

}  // namespace

QStringList SourceMimeTypes() {
    return {QStringLiteral("text/html"),          QStringLiteral("application/x-php"),
            QStringLiteral("text/css"),           QStringLiteral("application/javascript"),
            QStringLiteral("application/sql"),    QStringLiteral("text/x-c++src"),
            QStringLiteral("text/x-java"),        QStringLiteral("text/x-pascal"),
            QStringLiteral("application/x-perl"), QStringLiteral("text/vbscript")};
}

QString ViewerDesktopId() {
    return QStringLiteral("quillpad-quelltext.desktop");
}

QString ViewerDesktopEntryPath() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/applications/") + ViewerDesktopId();
}

bool WriteViewerDesktopEntry(const QString& program, QString* error) {
    // A line break would end the Exec line early and turn the rest of the path into lines of their
    // own, so such a path is refused before anything is written.
    if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r'))) {
        if (error) *error = QStringLiteral("Der Programmpfad enthält einen Zeilenumbruch");
        return false;
    }
    QString text = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Quillpad (Quelltext)\n"
        "Comment=Zeigt Quelltexte mit Syntaxhervorhebung\n"
        "Icon=quillpad\n"
        "Terminal=false\n"
        "NoDisplay=true\n");
    // The %f is added after quoting, because QuoteExecArgument would double its percent sign and
    // the file name would no longer be filled in.
    text += QStringLiteral("Exec=") + QuoteExecArgument(program) + QStringLiteral(" %f\n");
    text += QStringLiteral("MimeType=") + SourceMimeTypes().join(QLatin1Char(';')) +
            QStringLiteral(";\n");
    return WriteAtomically(ViewerDesktopEntryPath(), text.toUtf8(), error);
}

bool RemoveViewerDesktopEntry(QString* error) {
    QFile file(ViewerDesktopEntryPath());
    if (!file.exists() || file.remove()) return true;
    if (error) {
        *error = QStringLiteral("„%1“ kann nicht gelöscht werden: %2")
                     .arg(file.fileName(), file.errorString());
    }
    return false;
}

QString MimeAppsList::UserPath() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/mimeapps.list");
}

MimeAppsList::MimeAppsList(QString path) : path_(std::move(path)) {}

bool MimeAppsList::Load(QString* error) {
    lines_.clear();
    finalNewline_ = true;
    QFile file(path_);
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error =
                QStringLiteral("„%1“ kann nicht gelesen werden: %2").arg(path_, file.errorString());
        }
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    // Remembered so that Save can reproduce the end of the file. Only one line break is chopped:
    // "a\n\n" gives the lines "a" and "", and Save turns them back into "a\n\n".
    finalNewline_ = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    // Splitting an empty text would still yield one empty line, so it is left out and lines_ stays
    // empty.
    if (!text.isEmpty()) {
        for (const QString& line : text.split(QLatin1Char('\n'))) lines_.push_back(line);
    }
    return true;
}

qsizetype MimeAppsList::FindKey(const QString& type) const {
    bool inGroup = false;
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
        const QString line = lines_[i].trimmed();
        if (IsGroupHeader(line)) {
            // Every header switches the flag, so the same type listed under another group is
            // passed over, and a second [Default Applications] group is searched as well.
            inGroup = line == kDefaultGroup;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" or with nothing before it are no entries. The first match wins; later
        // duplicates are neither read nor changed.
        if (eq > 0 && line.left(eq).trimmed() == type) return i;
    }
    return -1;
}

qsizetype MimeAppsList::GroupEnd() const {
    qsizetype end = -1;
    bool inGroup = false;
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
        const QString line = lines_[i].trimmed();
        if (IsGroupHeader(line)) {
            inGroup = line == kDefaultGroup;
            // The header counts too, so a group without entries still gives a place to insert: a
            // header at index 4 yields 5.
            if (inGroup) end = i + 1;
            continue;
        }
        // Blank lines between groups stay after the group's last entry.
        if (inGroup && !line.isEmpty()) end = i + 1;
    }
    return end;
}

// Removes the first [Default Applications] header if nothing but blank lines follows it up to the
// next header or the end. A comment line counts as content and keeps the group.
void MimeAppsList::DropEmptyGroup() {
    for (qsizetype h = 0; h < qsizetype(lines_.size()); ++h) {
        if (lines_[h].trimmed() != kDefaultGroup) continue;
        qsizetype next = h + 1;
        while (next < qsizetype(lines_.size()) && !IsGroupHeader(lines_[next].trimmed())) {
            if (!lines_[next].trimmed().isEmpty()) return;  // still holds entries
            ++next;
        }
        // Keep the blank line that separates the following group.
        const qsizetype eraseEnd = next < qsizetype(lines_.size()) ? h + 1 : next;
        // With a group behind it only the header goes; at the end of the file the blank lines
        // after it go too.
        lines_.erase(lines_.begin() + h, lines_.begin() + eraseEnd);
        // At the end of the file, the blank line that SetDefault puts before a new group is
        // dropped as well, so adding and then removing a single entry leaves no stray line.
        if (h > 0 && h == qsizetype(lines_.size()) && lines_[h - 1].trimmed().isEmpty()) {
            lines_.pop_back();
        }
        return;
    }
}

std::optional<QString> MimeAppsList::Default(const QString& type) const {
    const qsizetype i = FindKey(type);
    if (i < 0) return std::nullopt;
    const QString& line = lines_[i];
    // Cuts at the first "=", the same one FindKey used, so a value may itself contain "=".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

void MimeAppsList::SetDefault(const QString& type, const std::optional<QString>& value) {
    const qsizetype i = FindKey(type);
    // The group is checked only after an entry was really removed; clearing a type that has none
    // changes nothing.
    if (!value || value->isEmpty()) {
        if (i >= 0) {
            lines_.erase(lines_.begin() + i);
            DropEmptyGroup();
        }
        return;
    }
    const QString line = type + QLatin1Char('=') + *value;
    if (i >= 0) {
        lines_[i] = line;
        return;
    }
    // A new entry goes behind the last non-blank line of the group, ahead of the blank lines that
    // separate the next one. Without a group, a header is appended first, and the entry lands
    // right below it.
    qsizetype end = GroupEnd();
    if (end < 0) {
        if (!lines_.empty() && !lines_.back().trimmed().isEmpty()) lines_.emplace_back();
        lines_.push_back(kDefaultGroup);
        end = qsizetype(lines_.size());
    }
    lines_.insert(lines_.begin() + end, line);
}

bool MimeAppsList::Save(QString* error) const {
    QString text;
    for (const QString& line : lines_) text += line + QLatin1Char('\n');
    // Each line got a break in the loop; the last one is taken off again when the loaded file did
    // not end with one.
    if (!finalNewline_ && !text.isEmpty()) text.chop(1);
    return WriteAtomically(path_, text.toUtf8(), error);
}

}  // namespace platform
