/*
 * Keeps the text of an editor pane readable as it was at one moment, copying it only when an edit
 * is about to come. The constructor notes content version and length, then listens for
 * SCN_MODIFIED. Until an edit, tail() hands out Scintilla's own buffer. The first before-insert or
 * before-delete notice leads to TakeOwnCopy(), which saves the bytes still needed and tells the
 * reader their new place.
 */
#include "platform/text_snapshot.h"

#include <algorithm>

#include "platform/editor_control.h"
#include "platform/scintilla_view.h"

namespace platform {
namespace {

using S = QsciScintillaBase;
constexpr long kBeforeEdit = S::SC_MOD_BEFOREINSERT | S::SC_MOD_BEFOREDELETE;

const char* LiveText(const QsciScintilla& scintilla) {
    return reinterpret_cast<const char*>(scintilla.SendScintilla(S::SCI_GETCHARACTERPOINTER));
}

}  // namespace

TextSnapshot::TextSnapshot(EditorControl& pane)
    : pane_(&pane),
      scintilla_(&ScintillaOf(pane)),
      version_(pane.contentVersion()),
      size_(scintilla_->SendScintilla(S::SCI_GETLENGTH)) {
    // Scintilla tells of an edit before it happens only when asked to.
    eventMask_ = scintilla_->SendScintilla(S::SCI_GETMODEVENTMASK);
    wantedMask_ = eventMask_ | kBeforeEdit;
    if (wantedMask_ != eventMask_) scintilla_->SendScintilla(S::SCI_SETMODEVENTMASK, wantedMask_);
    beforeEdit_ =
        QObject::connect(scintilla_.data(), &QsciScintillaBase::SCN_MODIFIED, scintilla_.data(),
                         [this](int, int type, const char*, int, int, int, int, int, int, int) {
                             if (type & kBeforeEdit) TakeOwnCopy();
                         });
}

TextSnapshot::~TextSnapshot() {
    QObject::disconnect(beforeEdit_);
    // Put the notices back unless someone else changed them meanwhile.
    if (scintilla_ && scintilla_->SendScintilla(S::SCI_GETMODEVENTMASK) == wantedMask_)
        scintilla_->SendScintilla(S::SCI_SETMODEVENTMASK, eventMask_);
}

void TextSnapshot::SetReader(std::function<qsizetype()> keepFrom,
                             std::function<void(const char*, qsizetype)> moved) {
    keepFrom_ = std::move(keepFrom);
    moved_ = std::move(moved);
}

bool TextSnapshot::valid() const {
    // Once the copy exists, later version changes no longer matter.
    return pane_ && (onOwnCopy_ || pane_->contentVersion() == version_);
}

const char* TextSnapshot::tail() const {
    if (onOwnCopy_) return own_.constData();
    return scintilla_ ? LiveText(*scintilla_) : nullptr;
}

void TextSnapshot::TakeOwnCopy() {
    if (onOwnCopy_ || !valid()) return;
    // With a size of 100 and a reader that still needs byte 40, 60 bytes are copied and offset()
    // becomes 40; without a reader everything is copied.
    const qsizetype from = keepFrom_ ? std::clamp<qsizetype>(keepFrom_(), 0, size_) : 0;
    own_ = QByteArray(LiveText(*scintilla_) + from, size_ - from);
    ownFrom_ = from;
    onOwnCopy_ = true;
    if (moved_) moved_(own_.constData(), ownFrom_);
}

}  // namespace platform
