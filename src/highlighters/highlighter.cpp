/*
 * Keeps each highlighter's attributes in a list sorted by name, carries their changes to
 * listeners, and holds the shared list of highlighter classes. A language's kind table creates the
 * attributes, and binding them afterwards points their change handlers at the owning highlighter.
 * From then on a setter that stores a new value signals its attribute, which calls
 * NotifyChangeProc, and NotifyChange passes the attribute on to the listeners as sender. Scanning
 * is separate: StartLine resets the positions and leaves the tokens to the language's
 * AdvanceToken.
 */
#include "highlighters/highlighter.h"

#include <algorithm>
#include <array>
#include <typeinfo>

#include "text/cp1252.h"

namespace hl {

// ---------------------------------------------------------------------------------------------
// Code page 1252

unsigned char AnsiUpper(unsigned char c) {
    return text::Cp1252Upper(c);
}
unsigned char AnsiLower(unsigned char c) {
    return text::Cp1252Lower(c);
}

// The first pair of bytes that differ after upper-casing decides, and only the sign of the result
// has meaning. When one text is a prefix of the other, the shorter sorts first: "Key" against
// "keyword" matches for three bytes, then 3 < 7 gives -1.
int AnsiCompareText(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = text::Cp1252Upper(static_cast<unsigned char>(a[i]));
        const int cb = text::Cp1252Upper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool AnsiSameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

// ---------------------------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(const TPersistent& source) {
    AssignError(&source);
}

// Does not return, so the Assign methods can use their cast pointer after the null check without
// an else branch.
void TPersistent::AssignError(const TPersistent* source) const {
    std::string from = source ? source->ClassName() : "nil";
    throw EAssignError("Cannot assign a " + from + " to a " + ClassName());
}

bool IsRescanNotification(const TPersistent* sender) {
    return sender != nullptr && dynamic_cast<const TCustomHighlighter*>(sender) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// THighlighterAttributes

THighlighterAttributes::THighlighterAttributes(std::string name) : fName(std::move(name)) {}

THighlighterAttributes::~THighlighterAttributes() = default;

void THighlighterAttributes::SetBackground(TColor value) {
    if (fBackground == value) return;
    fBackground = value;
    SignalChange();
}

void THighlighterAttributes::SetForeground(TColor value) {
    if (fForeground == value) return;
    fForeground = value;
    SignalChange();
}

void THighlighterAttributes::SetStyle(TFontStyles value) {
    if (fStyle == value) return;
    fStyle = value;
    SignalChange();
}

void THighlighterAttributes::SignalChange() {
    if (fChangeHandler) fChangeHandler(this);
}

void THighlighterAttributes::CopyLook(const THighlighterAttributes& other) {
    // Compared before the fields are overwritten. The fields are then written directly, because
    // the three setters could signal up to three times for one copy.
    const bool changed = fBackground != other.fBackground || fForeground != other.fForeground ||
                         fStyle != other.fStyle;
    fBackground = other.fBackground;
    fForeground = other.fForeground;
    fStyle = other.fStyle;
    if (changed) SignalChange();
}

void THighlighterAttributes::SnapshotDefaults() {
    fBackgroundDefault = fBackground;
    fForegroundDefault = fForeground;
    fStyleDefault = fStyle;
}

void THighlighterAttributes::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const THighlighterAttributes*>(&source);
    if (!other) AssignError(&source);
    if (other == this) return;
    // The name is also the sort key of a highlighter's list. TCustomHighlighter::Assign only gets
    // here with equal names, so its order holds.
    fName = other->fName;
    CopyLook(*other);
}

bool THighlighterAttributes::ImportIdeColors(std::uintptr_t, std::string_view, std::string_view,
                                             bool) {
    return false;
}

// ---------------------------------------------------------------------------------------------
// TCustomHighlighter

TCustomHighlighter::TCustomHighlighter() = default;

TCustomHighlighter::~TCustomHighlighter() {
    // Attributes go from the last in the list to the first.
    while (!fAttributes.empty()) fAttributes.pop_back();
}

int TCustomHighlighter::AttributeCount() const {
    return static_cast<int>(fAttributes.size());
}

THighlighterAttributes* TCustomHighlighter::AttributeAt(int index) const {
    if (index < 0 || index >= static_cast<int>(fAttributes.size())) return nullptr;
    return fAttributes[static_cast<std::size_t>(index)].get();
}

THighlighterAttributes* TCustomHighlighter::AttributeByName(std::string_view name) const {
    auto it = std::lower_bound(
        fAttributes.begin(), fAttributes.end(), name,
        [](const auto& a, std::string_view n) { return AnsiCompareText(a->Name(), n) < 0; });
    // lower_bound gives the first name not less than the one sought, which may be a different
    // name, so equality still has to be checked.
    if (it != fAttributes.end() && AnsiCompareText((*it)->Name(), name) == 0) return it->get();
    return nullptr;
}

void TCustomHighlighter::RegisterAttribute(std::unique_ptr<THighlighterAttributes> attribute) {
    if (!attribute) return;
    const std::string& name = attribute->Name();
    auto it = std::lower_bound(
        fAttributes.begin(), fAttributes.end(), name,
        [](const auto& a, const std::string& n) { return AnsiCompareText(a->Name(), n) < 0; });
    if (it != fAttributes.end() && AnsiCompareText((*it)->Name(), name) == 0)
        throw EListError("String list does not allow duplicates");
    // Inserting at the lower bound keeps the list sorted for the binary searches. Only the owning
    // pointers shift, so raw attribute pointers handed out earlier stay valid.
    fAttributes.insert(it, std::move(attribute));
}

THighlighterAttributes* TCustomHighlighter::NewAttribute(std::string name, TColor foreground,
                                                         TColor background, TFontStyles style) {
    auto attr = std::make_unique<THighlighterAttributes>(std::move(name));
    // No change handler is set yet, so these setters notify nobody.
    attr->SetForeground(foreground);
    attr->SetBackground(background);
    attr->SetStyle(style);
    THighlighterAttributes* raw = attr.get();
    RegisterAttribute(std::move(attr));
    return raw;
}

bool TCustomHighlighter::ApplyStandardScheme(int index) {
    if (index != 0) return false;
    for (int i = 0; i < AttributeCount(); ++i) {
        THighlighterAttributes* a = AttributeAt(i);
        // Each setter that changes something signals on its own, so one attribute can cause up to
        // three notifications.
        a->SetBackground(a->BackgroundDefault());
        a->SetForeground(a->ForegroundDefault());
        a->SetStyle(a->StyleDefault());
    }
    return true;
}

void TCustomHighlighter::UseKindTable(std::span<const TTokenKindRow> rows) {
    // fKindAttri has a fixed kMaxTokenKinds entries and is indexed by row below.
    if (rows.size() > kMaxTokenKinds) throw EHighlighterError("too many token kinds");
    fKinds = rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TTokenKindRow& row = rows[i];
        if (row.Attribute.empty()) continue;
        THighlighterAttributes* a = nullptr;
        // Reuses the attribute of an earlier row with the same name, since registering it twice
        // would throw. In BasicKindTable, row 8 (Unknown) names "Identifier" and so gets the
        // pointer stored for row 1.
        for (std::size_t j = 0; j < i && !a; ++j)
            if (rows[j].Attribute == row.Attribute) a = fKindAttri[j];
        if (!a)
            a = NewAttribute(std::string(row.Attribute), row.Look.Foreground, row.Look.Background,
                             row.Look.Style);
        fKindAttri[i] = a;
    }
    // Must follow the loop: only attributes already in the list get a handler and have their
    // starting look recorded as the default.
    BindAttributeChanges();
}

// The look at the time of the call becomes the default, so calling this after a user has changed
// colours would also change what the standard scheme restores.
void TCustomHighlighter::BindAttributeChanges(TNotifyProc proc) {
    for (auto it = fAttributes.rbegin(); it != fAttributes.rend(); ++it) {
        (*it)->SetChangeHandler(TNotifyEvent{proc, this});
        (*it)->SnapshotDefaults();
    }
}

void TCustomHighlighter::SetEnabled(bool value) {
    if (fEnabled == value) return;
    fEnabled = value;
    NotifyChange(nullptr);
}

void TCustomHighlighter::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TCustomHighlighter*>(&source);
    if (!src) AssignError(&source);
    if (src == this) return;
    for (int i = 0; i < AttributeCount(); ++i) {
        THighlighterAttributes* own = AttributeAt(i);
        for (int j = 0; j < src->AttributeCount(); ++j) {
            THighlighterAttributes* theirs = src->AttributeAt(j);
            // Matches by exact case, although the list order ignores case. Attributes without a
            // counterpart in the source keep their look.
            if (theirs->Name() == own->Name()) {
                own->Assign(*theirs);
                break;
            }
        }
    }
    // Compares the dynamic classes, so a highlighter of another language keeps its own sample.
    if (typeid(*src) == typeid(*this)) SetSampleText(src->SampleText());
    SetSeparatorSet(src->SeparatorSet());
    SetDefaultFilter(src->DefaultFilter());
    SetEnabled(src->Enabled());
}

void TCustomHighlighter::StartLine(const char* line, int lineIndex) {
    fLine = line ? line : "";
    fRun = 0;
    fTokenPos = 0;
    fLineNumber = lineIndex;
    // The first token is scanned at once, so the caller reads it before calling AdvanceToken. This
    // starts from the current range state, which therefore has to be set beforehand.
    AdvanceToken();
}

// Changes made while loading are dropped, not queued; Loaded makes up for them with a single
// notification.
void TCustomHighlighter::NotifyChange(TPersistent* sender) {
    if (fLoading || fListeners.empty()) return;
    // A copy, so that a listener may detach itself while being told.
    const std::vector<TNotifyEvent> listeners = fListeners;
    // A listener may cause another change and so a nested delivery. Restoring the previous sender,
    // also when a listener throws, lets the outer delivery continue with its own.
    TPersistent* const previous = fDeliveringSender;
    fDeliveringSender = sender;
    try {
        for (const TNotifyEvent& l : listeners) l(sender);
    } catch (...) {
        fDeliveringSender = previous;
        throw;
    }
    fDeliveringSender = previous;
}

void TCustomHighlighter::AddChangeListener(TNotifyEvent listener) {
    if (listener) fListeners.push_back(listener);
}

void TCustomHighlighter::RemoveChangeListener(TNotifyEvent listener) {
    // Runs backwards so that an erase shifts only entries already checked. With three listeners, i
    // takes the values 2, 1 and 0.
    for (std::size_t i = fListeners.size(); i-- > 0;)
        if (fListeners[i] == listener) fListeners.erase(fListeners.begin() + static_cast<long>(i));
}

void TCustomHighlighter::Loaded() {
    // Cleared first, because NotifyChange returns early while the flag is set.
    fLoading = false;
    NotifyChange(nullptr);
}

void TCustomHighlighter::NotifyChangeProc(void* receiver, TPersistent* sender) {
    // The receiver must have been stored as a TCustomHighlighter pointer, as BindAttributeChanges
    // does with this, for the cast back from void* to be valid.
    static_cast<TCustomHighlighter*>(receiver)->NotifyChange(sender);
}

// ---------------------------------------------------------------------------------------------
// THighlighterList

namespace {
// The list is created on first use, so classes can be registered during static initialisation
// whatever order the source files are initialised in.
std::vector<const THighlighterClass*>& ClassList() {
    static std::vector<const THighlighterClass*> list;
    return list;
}
}  // namespace

void RegisterHighlighterClass(const THighlighterClass* cls) {
    if (!cls) return;
    auto& list = ClassList();
    // Duplicates are found by address, not by ClassName. Only the pointer is kept, so the
    // descriptor must outlive the list's use.
    if (std::find(list.begin(), list.end(), cls) == list.end()) list.push_back(cls);
}

// Returns the live list, so a later registration shows up in it and may invalidate iterators held
// by the caller.
const std::vector<const THighlighterClass*>& HighlighterList() {
    return ClassList();
}

}  // namespace hl
