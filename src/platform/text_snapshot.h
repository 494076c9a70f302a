#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <functional>

class QsciScintilla;

namespace platform {

class EditorControl;

// The text of a pane as it was when the snapshot was taken, for a reader
// that lets commands run while it reads (the extended search).
//
// The snapshot reads the pane's own buffer while the text stays as it was.
// Just before an edit changes it, the part the reader still needs is copied,
// and the reader goes on over that copy. A wholesale replacement (another
// file loaded, the document cleared) gives no such notice: the snapshot is
// then no longer valid, since the text it stands for is gone.
class TextSnapshot {
  public:
    explicit TextSnapshot(EditorControl& pane);
    ~TextSnapshot();
    TextSnapshot(const TextSnapshot&) = delete;
    TextSnapshot& operator=(const TextSnapshot&) = delete;

    // What happens before an edit: `keepFrom` names the first byte the
    // reader still needs; after the copy, `moved` tells it where the bytes
    // from there on now are.
    void SetReader(std::function<qsizetype()> keepFrom,
                   std::function<void(const char* tail, qsizetype offset)> moved);

    // The pane still exists and the snapshot still holds its text.
    bool valid() const;
    // The text from offset() to size(), where it can be read now; the
    // pane's buffer may move whenever events run, so ask again after that.
    const char* tail() const;
    qsizetype offset() const { return onOwnCopy_ ? ownFrom_ : 0; }
    qsizetype size() const { return size_; }

  private:
    void TakeOwnCopy();

    QPointer<EditorControl> pane_;
    QPointer<QsciScintilla> scintilla_;
    quint64 version_;
    qsizetype size_;
    std::function<qsizetype()> keepFrom_;
    std::function<void(const char*, qsizetype)> moved_;
    QByteArray own_;
    qsizetype ownFrom_ = 0;
    bool onOwnCopy_ = false;
    QMetaObject::Connection beforeEdit_;
    long eventMask_ = 0;
    long wantedMask_ = 0;
};

}  // namespace platform
