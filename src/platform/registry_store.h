#pragma once

#include <QString>
#include <map>
#include <optional>

namespace platform {

// A small key/value store in place of the Windows registry: one UTF-8 text
// file per root key ("HKEY_LOCAL_MACHINE.reg") in the folder named by the
// variable QP_REGISTRY_DIR, by default "Quillpad/registry" in the user's
// config folder. Key paths use "\" between their parts, compare without case
// and may start with a "\". Each key holds named string values; the name ""
// is the key's default value.
//
// File format, one key per section, in key order:
//   [SOFTWARE\Vendor\Key]
//   @="default value"
//   "name"="value"
// Inside quotes, \\ \" \n \r and \t stand for themselves.
class RegistryStore {
  public:
    // Folder of the store files.
    static QString Folder();

    explicit RegistryStore(QString rootName, QString folder = Folder());

    const QString& RootName() const { return root_; }
    QString FilePath() const;

    // Reads the root's file. A missing file is an empty root. False (with a
    // German `error`) when the file or its folder exists but cannot be read,
    // or the file is malformed: a store that cannot be read is never taken
    // for an empty one.
    bool Load(QString* error = nullptr);

    // Holds the root's advisory lock (flock on "<root>.lock" beside the file)
    // from construction to destruction, so that a Load-change-Save of one
    // process does not overwrite the keys another process saved meanwhile.
    // The lock file lives apart from the store file because Save renames a
    // new file over that one.
    class UpdateLock {
      public:
        explicit UpdateLock(const RegistryStore& store);
        ~UpdateLock();
        UpdateLock(const UpdateLock&) = delete;
        UpdateLock& operator=(const UpdateLock&) = delete;
        // False when the folder or the lock file cannot be created; a store
        // that cannot be locked cannot be written either.
        bool Held() const { return fd_ >= 0; }
        const QString& Error() const { return error_; }

      private:
        int fd_ = -1;
        QString error_;
    };

    // True when a Save could replace the file: the folder exists or can be
    // created, is writable, and an existing file is writable.
    bool CanWrite() const;

    bool KeyExists(const QString& key) const;
    // Creates the key and every missing key above it.
    void CreateKey(const QString& key);
    // Removes the key with everything below it; false when it did not exist.
    bool DeleteKey(const QString& key);

    std::optional<QString> ReadValue(const QString& key, const QString& name = {}) const;
    // Creates the key when needed.
    void WriteValue(const QString& key, const QString& value, const QString& name = {});

    // Writes the root's file atomically (a temporary file renamed over it),
    // so an interrupted write leaves the old file. False with `error` set when
    // it fails; the file is then unchanged.
    bool Save(QString* error = nullptr) const;

  private:
    struct CaseLess {
        bool operator()(const QString& a, const QString& b) const {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };
    struct Key {
        QString path;  // as first written, for the file
        std::map<QString, QString, CaseLess> values;
    };
    static QString Normalize(const QString& key);

    QString root_;
    QString folder_;
    std::map<QString, Key, CaseLess> keys_;
};

}  // namespace platform
