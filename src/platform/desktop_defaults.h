#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The freedesktop side of the browser registration: the user's default
// applications per MIME type, and a desktop entry that starts this program.
namespace platform {

// The source types shown with highlighting: HTML, PHP, CSS, JavaScript, SQL,
// C++, Java, Pascal, Perl and Visual Basic.
QStringList SourceMimeTypes();

// The desktop entry that registration writes into the user's applications
// folder; its id is what mimeapps.list names.
QString ViewerDesktopId();
// $XDG_DATA_HOME/applications/<id>, else ~/.local/share/applications/<id>.
QString ViewerDesktopEntryPath();
// Writes the entry so that it starts `program` with the file; false with a
// German `error` when it cannot be written.
bool WriteViewerDesktopEntry(const QString& program, QString* error);
// Removes the entry; a missing one is no error.
bool RemoveViewerDesktopEntry(QString* error);

// The user's mimeapps.list ($XDG_CONFIG_HOME/mimeapps.list, else
// ~/.config/mimeapps.list), read and written the way `xdg-mime default` does:
// only the keys of the group [Default Applications] that are changed are
// touched; every other group, line and comment stays as it was.
class MimeAppsList {
  public:
    static QString UserPath();
    explicit MimeAppsList(QString path = UserPath());

    const QString& Path() const { return path_; }
    // A missing file is an empty list. False with a German `error` when the
    // file exists but cannot be read.
    bool Load(QString* error = nullptr);
    // The value of `type` in [Default Applications] ("a.desktop;b.desktop;"),
    // or nothing when the type has no entry there.
    std::optional<QString> Default(const QString& type) const;
    // Sets the value, or removes the entry when `value` is empty; a
    // [Default Applications] group left without entries goes with it.
    void SetDefault(const QString& type, const std::optional<QString>& value);
    // Writes the file atomically; false with a German `error` when it fails.
    bool Save(QString* error = nullptr) const;

  private:
    // Index of the line that holds `type` in [Default Applications], or -1.
    qsizetype FindKey(const QString& type) const;
    // Index after the last line of [Default Applications], or -1 without it.
    qsizetype GroupEnd() const;
    void DropEmptyGroup();

    QString path_;
    std::vector<QString> lines_;
    bool finalNewline_ = true;
};

}  // namespace platform
