// The common ground of every language highlighter: attributes (colour and style of one token
// category), the token protocol the editor control drives line by line, range values carried
// from line to line, change listeners and the process-wide list of highlighter classes.
// Plain C++ without Qt; everything here runs on one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "highlighters/keyword_table.h"
#include "highlighters/scan.h"

namespace hl {

// ---------------------------------------------------------------------------------------------
// Colours and font styles

// 0x00BBGGRR for an RGB colour, 0xFF0000nn for system colour nn, clNone for "no own colour".
using TColor = std::uint32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

constexpr bool IsRgbColor(TColor c) {
    return (c & 0xFF000000u) == 0;
}
constexpr bool IsSystemColor(TColor c) {
    return (c & 0xFF000000u) == 0xFF000000u;
}

// Font-style set: bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out.
using TFontStyles = std::uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

// ---------------------------------------------------------------------------------------------
// 256-bit character set

struct TCharSet {
    std::uint64_t bits[4] = {0, 0, 0, 0};

    constexpr TCharSet() = default;
    // Every byte of `chars`.
    static constexpr TCharSet Of(std::string_view chars) {
        TCharSet s;
        for (char c : chars) s.Add(static_cast<unsigned char>(c));
        return s;
    }
    // Codes lo..hi inclusive.
    static constexpr TCharSet Range(unsigned lo, unsigned hi) {
        TCharSet s;
        s.AddRange(lo, hi);
        return s;
    }

    constexpr bool Contains(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1u; }
    constexpr bool Contains(char c) const { return Contains(static_cast<unsigned char>(c)); }
    constexpr TCharSet& Add(unsigned char c) {
        bits[c >> 6] |= std::uint64_t{1} << (c & 63);
        return *this;
    }
    constexpr TCharSet& Remove(unsigned char c) {
        bits[c >> 6] &= ~(std::uint64_t{1} << (c & 63));
        return *this;
    }
    constexpr TCharSet& AddRange(unsigned lo, unsigned hi) {
        for (unsigned c = lo; c <= hi && c < 256; ++c) Add(static_cast<unsigned char>(c));
        return *this;
    }
    constexpr TCharSet& AddChars(std::string_view chars) {
        for (char c : chars) Add(static_cast<unsigned char>(c));
        return *this;
    }
    constexpr bool Empty() const { return (bits[0] | bits[1] | bits[2] | bits[3]) == 0; }
    constexpr int Count() const {
        int n = 0;
        for (unsigned c = 0; c < 256; ++c) n += Contains(static_cast<unsigned char>(c));
        return n;
    }

    friend constexpr TCharSet operator|(TCharSet a, const TCharSet& b) {
        for (int i = 0; i < 4; ++i) a.bits[i] |= b.bits[i];
        return a;
    }
    friend constexpr TCharSet operator&(TCharSet a, const TCharSet& b) {
        for (int i = 0; i < 4; ++i) a.bits[i] &= b.bits[i];
        return a;
    }
    // Set difference.
    friend constexpr TCharSet operator-(TCharSet a, const TCharSet& b) {
        for (int i = 0; i < 4; ++i) a.bits[i] &= ~b.bits[i];
        return a;
    }
    friend constexpr bool operator==(const TCharSet&, const TCharSet&) = default;
};

// The 22 separators every highlighter starts with.
inline constexpr TCharSet kDefaultSeparatorSet = TCharSet::Of("!\"'()*+,-./:;=?[\\]^{|}");

// ---------------------------------------------------------------------------------------------
// Code page 1252 helpers (the text the highlighters see is 8-bit 1252)

// Code page 1252 is single-byte: no byte starts a double-byte character. The languages still
// ask, so that a stray byte takes two columns where a multi-byte code page would need it.
constexpr bool IsLeadByte(unsigned char) {
    return false;
}

unsigned char AnsiUpper(unsigned char c);
unsigned char AnsiLower(unsigned char c);
// Case-insensitive comparison in code page 1252 (<0, 0, >0).
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// ---------------------------------------------------------------------------------------------
// Errors

struct EHighlighterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A second attribute of an equal name, or a duplicate keyword in a keyword list.
struct EListError : EHighlighterError {
    using EHighlighterError::EHighlighterError;
};
// Assign from an object of an unsuitable class.
struct EAssignError : EHighlighterError {
    using EHighlighterError::EHighlighterError;
};

// ---------------------------------------------------------------------------------------------
// Persistent base and notifications

class TPersistent {
  public:
    virtual ~TPersistent() = default;
    virtual const char* ClassName() const { return "TPersistent"; }
    // Copies from source; the base refuses every source with EAssignError.
    virtual void Assign(const TPersistent& source);

  protected:
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

class THighlighterAttributes;
class TCustomHighlighter;

// A callback with its receiver. The sender is the attribute that changed, the highlighter
// that changed, or null (a change that needs a repaint only).
using TNotifyProc = void (*)(void* receiver, TPersistent* sender);

struct TNotifyEvent {
    TNotifyProc Proc = nullptr;
    void* Receiver = nullptr;

    explicit operator bool() const { return Proc != nullptr; }
    void operator()(TPersistent* sender) const { Proc(Receiver, sender); }
    friend bool operator==(const TNotifyEvent&, const TNotifyEvent&) = default;
};

// Answers whether a change notification asks for a rescan (sender is a highlighter) or only
// for a repaint (sender is an attribute or null).
bool IsRescanNotification(const TPersistent* sender);

// ---------------------------------------------------------------------------------------------
// Attributes

class THighlighterAttributes : public TPersistent {
  public:
    explicit THighlighterAttributes(std::string name);
    ~THighlighterAttributes() override;

    const char* ClassName() const override { return "THighlighterAttributes"; }

    const std::string& Name() const { return fName; }

    TColor Background() const { return fBackground; }
    TColor Foreground() const { return fForeground; }
    TFontStyles Style() const { return fStyle; }
    TColor BackgroundDefault() const { return fBackgroundDefault; }
    TColor ForegroundDefault() const { return fForegroundDefault; }
    TFontStyles StyleDefault() const { return fStyleDefault; }

    // An equal value does nothing; a new one is stored and signalled.
    void SetBackground(TColor value);
    void SetForeground(TColor value);
    void SetStyle(TFontStyles value);

    // Stored with window settings only when different from the default.
    bool IsBackgroundStored() const { return fBackground != fBackgroundDefault; }
    bool IsForegroundStored() const { return fForeground != fForegroundDefault; }
    bool IsStyleStored() const { return fStyle != fStyleDefault; }

    const TNotifyEvent& ChangeHandler() const { return fChangeHandler; }
    void SetChangeHandler(TNotifyEvent handler) { fChangeHandler = handler; }

    // Copies background, foreground and style; one signal when anything differed.
    void CopyLook(const THighlighterAttributes& other);
    // Copies the colours and styles into the default fields.
    void SnapshotDefaults();

    void Assign(const TPersistent& source) override;
    virtual void SignalChange();
    // Colour import from another program's settings: not used here.
    virtual bool ImportIdeColors(std::uintptr_t rootKey, std::string_view keyPath,
                                 std::string_view name, bool oldLayout);

  private:
    TColor fBackground = clNone;
    TColor fBackgroundDefault = clNone;
    TColor fForeground = clNone;
    TColor fForegroundDefault = clNone;
    std::string fName;
    TFontStyles fStyle = 0;
    TFontStyles fStyleDefault = 0;
    TNotifyEvent fChangeHandler;
};

// ---------------------------------------------------------------------------------------------
// Highlighter base

// Standard roles: the argument of RoleAttribute.
enum THighlighterRole : int {
    roleComment = 0,
    roleIdentifier = 1,
    roleKeyword = 2,
    roleString = 3,
    roleWhitespace = 4,
    roleSymbol = 5,
};

// The colours and style an attribute starts with; they become its defaults.
struct TAttributeLook {
    TColor Foreground = clNone;
    TColor Background = clNone;
    TFontStyles Style = 0;
    friend constexpr bool operator==(const TAttributeLook&, const TAttributeLook&) = default;
};

// A language's token kind enumeration.
template <class T>
concept TokenKindEnum = std::is_enum_v<T>;

// One row of a language's kind table: the kind, the name TokenKindName answers, the display
// name of the attribute that paints it (empty: none, as for EndOfLine) and that attribute's
// look. Kinds that share an attribute name it with the same look.
struct TTokenKindRow {
    int Value;
    std::string_view Name;
    std::string_view Attribute;
    TAttributeLook Look;

    template <TokenKindEnum Kind>
    constexpr TTokenKindRow(Kind value, std::string_view name, std::string_view attribute = {},
                            TAttributeLook look = {})
        : Value(static_cast<int>(value)), Name(name), Attribute(attribute), Look(look) {}
};

// Kinds stand in the order of their values, from 0, and kinds that share an attribute agree on
// its look: checked at compile time by each language.
constexpr bool IsKindTable(std::span<const TTokenKindRow> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Value != static_cast<int>(i)) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (!rows[i].Attribute.empty() && rows[j].Attribute == rows[i].Attribute &&
                !(rows[j].Look == rows[i].Look))
                return false;
    }
    return true;
}

// The table of a language whose kinds start with the nine that JavaScript, PHP and Visual Basic
// share, in this order and with these looks, followed by the language's own `more` rows.
template <TokenKindEnum Kind, class... More>
constexpr auto BasicKindTable(More... more) {
    return std::array<TTokenKindRow, 9 + sizeof...(More)>{{
        {Kind::Comment, "Comment", "Comment", {.Style = fsItalic}},
        {Kind::Identifier, "Identifier", "Identifier"},
        {Kind::Key, "Key", "Reserved Word", {.Style = fsBold}},
        {Kind::EndOfLine, "EndOfLine"},
        {Kind::Number, "Number", "Number"},
        {Kind::Space, "Space", "Space"},
        {Kind::String, "String", "String"},
        {Kind::Symbol, "Symbol", "Symbol"},
        {Kind::Unknown, "Unknown", "Identifier"},
        more...,
    }};
}

// FeatureSet bits.
using THighlighterFeatures = std::uint8_t;
inline constexpr THighlighterFeatures hcUserSchemes = 1;          // bit 0
inline constexpr THighlighterFeatures hcRegistryPersistence = 2;  // bit 1

class TCustomHighlighter : public TPersistent {
  public:
    TCustomHighlighter();
    ~TCustomHighlighter() override;
    TCustomHighlighter(const TCustomHighlighter&) = delete;
    TCustomHighlighter& operator=(const TCustomHighlighter&) = delete;

    const char* ClassName() const override { return "TCustomHighlighter"; }

    // --- attributes --------------------------------------------------------------------------
    virtual int AttributeCount() const;
    // Sorted by name (case-insensitive); null when index is out of range.
    virtual THighlighterAttributes* AttributeAt(int index) const;
    // Attribute with this display name (case-insensitive), or null.
    THighlighterAttributes* AttributeByName(std::string_view name) const;
    // Role 0..5 (THighlighterRole) -> attribute, or null where the language has none.
    virtual THighlighterAttributes* RoleAttribute(int role) const {
        return role >= 0 && role < kRoleCount ? fRoleAttri[static_cast<std::size_t>(role)]
                                              : nullptr;
    }

    // Adds an attribute under its name; a second attribute of an equal name is refused with
    // EListError("String list does not allow duplicates") and destroyed.
    void RegisterAttribute(std::unique_ptr<THighlighterAttributes> attribute);
    // Creates, styles and registers one attribute; returns it (owned by this highlighter).
    THighlighterAttributes* NewAttribute(std::string name, TColor foreground = clNone,
                                         TColor background = clNone, TFontStyles style = 0);
    // For every attribute, last to first: change handler := (proc, this), SnapshotDefaults.
    void BindAttributeChanges(TNotifyProc proc);
    // Same, with NotifyChange as the callback.
    void BindAttributeChanges() { BindAttributeChanges(&TCustomHighlighter::NotifyChangeProc); }

    // --- settings ----------------------------------------------------------------------------
    virtual std::string DefaultFilter() const { return fDefaultFilter; }
    virtual void SetDefaultFilter(std::string value) { fDefaultFilter = std::move(value); }
    // True when DefaultFilter differs from the language's built-in filter.
    virtual bool FilterIsCustom() const { return true; }
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool value);
    const TCharSet& SeparatorSet() const { return fSeparatorSet; }
    virtual void SetSeparatorSet(const TCharSet& value) { fSeparatorSet = value; }
    virtual TCharSet IdentifierSet() const { return TCharSet::Range(33, 255); }
    // The editor's word characters.
    TCharSet WordCharacters() const { return IdentifierSet() - SeparatorSet(); }
    virtual std::string SampleText() const { return {}; }
    virtual void SetSampleText(std::string_view) {}
    virtual THighlighterFeatures FeatureSet() const {
        return fStandardScheme ? hcUserSchemes | hcRegistryPersistence : hcRegistryPersistence;
    }
    virtual std::string LanguageTitle() const { return "<Unknown>"; }
    virtual bool KeywordTest(std::string_view) { return false; }
    virtual bool ApplyUserScheme(int index) {
        return fStandardScheme && ApplyStandardScheme(index);
    }
    virtual void ListUserSchemes(std::vector<std::string>& list) {
        if (fStandardScheme)
            list.assign(1, "Standard");
        else
            list.clear();
    }
    virtual bool ReadFromRegistry(std::uintptr_t, std::string_view) { return false; }
    virtual bool WriteToRegistry(std::uintptr_t, std::string_view) { return false; }

    // Copies attributes (by exact name), sample text (same class only), separators, filter,
    // Enabled. Anything but a highlighter is refused with EAssignError.
    void Assign(const TPersistent& source) override;

    // --- token protocol ----------------------------------------------------------------------
    // `line` must stay valid and NUL-terminated until the next StartLine. The range state is
    // not touched: set it before with ClearRange or RestoreRange.
    virtual void StartLine(const char* line, int lineIndex);
    virtual void AdvanceToken() = 0;
    virtual bool LineEnded() const = 0;
    virtual std::string_view TokenText() const {
        return std::string_view(fLine + fTokenPos, static_cast<std::size_t>(fRun - fTokenPos));
    }
    virtual int TokenStart() const { return fTokenPos; }
    virtual int TokenKindOf() const { return fTokenKind; }
    // The attribute of the current kind, from the kind table.
    virtual THighlighterAttributes* TokenAttribute() const { return KindAttribute(fTokenKind); }
    virtual std::uintptr_t SaveRange() const { return 0; }
    virtual void RestoreRange(std::uintptr_t) {}
    virtual void ClearRange() {}
    // The name of a token kind as the language calls it ("Key", "EndOfLine", ...).
    virtual std::string_view TokenKindName(int kind) const {
        return static_cast<std::size_t>(kind) < fKinds.size()
                   ? fKinds[static_cast<std::size_t>(kind)].Name
                   : std::string_view{};
    }
    // The attribute that paints a kind; null for EndOfLine and for values outside the table.
    THighlighterAttributes* KindAttribute(int kind) const {
        return static_cast<unsigned>(kind) < kMaxTokenKinds
                   ? fKindAttri[static_cast<std::size_t>(kind)]
                   : nullptr;
    }
    template <TokenKindEnum Kind>
    THighlighterAttributes* KindAttribute(Kind kind) const {
        return KindAttribute(static_cast<int>(kind));
    }
    // AdvanceToken until LineEnded.
    void SkipToLineEnd() {
        while (!LineEnded()) AdvanceToken();
    }
    int LineIndex() const { return fLineNumber; }
    // The scan position (just after the current token).
    int ScanPosition() const { return fRun; }

    // --- change notification -----------------------------------------------------------------
    // Delivers (sender) to every listener in order, unless loading. A listener that throws
    // stops the delivery; the exception reaches the code that made the change.
    void NotifyChange(TPersistent* sender);
    // Appends the pair (no duplicate check).
    void AddChangeListener(TNotifyEvent listener);
    // Removes every equal pair.
    void RemoveChangeListener(TNotifyEvent listener);
    int ChangeListenerCount() const { return static_cast<int>(fListeners.size()); }
    // The sender of the notification being delivered (null outside a delivery).
    TPersistent* NotificationSender() const { return fDeliveringSender; }

    // Settings are being loaded: notifications are held back until Loaded().
    void BeginLoading() { fLoading = true; }
    bool IsLoading() const { return fLoading; }
    // End of loading: one notification without sender.
    virtual void Loaded();

    // A TNotifyProc that calls NotifyChange on the receiver (a TCustomHighlighter).
    static void NotifyChangeProc(void* receiver, TPersistent* sender);

  protected:
    static constexpr int kRoleCount = 6;
    static constexpr std::size_t kMaxTokenKinds = 32;

    // The language offers one user scheme, "Standard": the colours and styles every attribute
    // started with.
    void OfferStandardScheme() { fStandardScheme = true; }

    // Creates the attributes the kind table names (each once, with its look), binds their
    // changes to NotifyChange and maps every kind to its attribute. `rows` must outlive the
    // highlighter (a language's constant table).
    void UseKindTable(std::span<const TTokenKindRow> rows);

    // The attributes RoleAttribute answers with, in THighlighterRole order; null where the
    // language has none.
    void SetRoleAttributes(THighlighterAttributes* comment, THighlighterAttributes* identifier,
                           THighlighterAttributes* keyword, THighlighterAttributes* string,
                           THighlighterAttributes* whitespace, THighlighterAttributes* symbol) {
        fRoleAttri = {comment, identifier, keyword, string, whitespace, symbol};
    }

    // Keyword comparison against the identifier at fToIdent / fStringLen.
    // Through a 256-entry hash value table: bytes match when their table values are equal.
    template <class T>
    bool KeywordEqualsHashed(std::string_view word, const T* hashTable) const {
        if (static_cast<int>(word.size()) != fStringLen) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(fToIdent);
        const auto* w = reinterpret_cast<const unsigned char*>(word.data());
        for (int i = 0; i < fStringLen; ++i)
            if (hashTable[p[i]] != hashTable[w[i]]) return false;
        return true;
    }
    // Takes the identifier at the scan position: identHash gives each byte's hash value, a
    // negative one ends the identifier. Sets fToIdent and fStringLen, moves the scan position
    // past the identifier and answers the sum of its values.
    template <class T>
    int ScanHashedIdentifier(const T* identHash) {
        const auto* s = reinterpret_cast<const unsigned char*>(fLine);
        fToIdent = fLine + fRun;
        int hash = 0;
        int p = fRun;
        for (int v; (v = identHash[s[p]]) >= 0; ++p) hash += v;
        fStringLen = p - fRun;
        fRun = p;
        return hash;
    }
    // The token at a line break byte `c` at the scan position: NUL ends the line; LF, CR or
    // CR LF is one token of spaceKind.
    void LineBreakToken(unsigned char c, int endOfLineKind, int spaceKind) {
        if (c == 0) {
            fTokenKind = endOfLineKind;
            return;
        }
        fTokenKind = spaceKind;
        ++fRun;
        if (c == 13 && fLine[fRun] == '\n') ++fRun;
    }
    template <TokenKindEnum Kind>
    void LineBreakToken(unsigned char c, Kind endOfLineKind, Kind spaceKind) {
        LineBreakToken(c, static_cast<int>(endOfLineKind), static_cast<int>(spaceKind));
    }
    // Byte for byte.
    bool KeywordEqualsExact(std::string_view word) const {
        if (static_cast<int>(word.size()) != fStringLen) return false;
        for (int i = 0; i < fStringLen; ++i)
            if (fToIdent[i] != word[static_cast<std::size_t>(i)]) return false;
        return true;
    }

    // Scanning state shared by every language.
    const char* fLine = "";
    int fRun = 0;             // scan position
    int fTokenPos = 0;        // start of the current token
    int fTokenKind = 0;       // ordinal of the current token kind
    std::uint8_t fRange = 0;  // range state
    int fLineNumber = 0;
    const char* fToIdent = nullptr;  // identifier being classified
    int fStringLen = 0;              // its length

  private:
    std::vector<std::unique_ptr<THighlighterAttributes>> fAttributes;  // sorted by name
    std::array<THighlighterAttributes*, kRoleCount> fRoleAttri{};
    std::span<const TTokenKindRow> fKinds;
    std::array<THighlighterAttributes*, kMaxTokenKinds> fKindAttri{};
    std::vector<TNotifyEvent> fListeners;
    TPersistent* fDeliveringSender = nullptr;
    TCharSet fSeparatorSet = kDefaultSeparatorSet;
    std::string fDefaultFilter;
    bool fEnabled = true;
    bool fLoading = false;
    bool fStandardScheme = false;

    bool ApplyStandardScheme(int index);
};

// ---------------------------------------------------------------------------------------------
// What every language writes the same way

// Letters, digits and '_' of code page 1252 (the accented letters, without × and ÷), with the
// `extra` characters some languages take into names.
constexpr TCharSet IdentifierChars(std::string_view extra = "") {
    TCharSet s = TCharSet::Of(extra).Add('_');
    s.AddRange('0', '9').AddRange('A', 'Z').AddRange('a', 'z');
    s.AddRange(192, 214).AddRange(216, 246).AddRange(248, 255);
    return s;
}

// What a language tells its base class once, as constants that outlive every highlighter: the
// names it answers with, its built-in file filter, its kind table (checked with IsKindTable),
// its sample text and the characters of its names.
struct TLanguageInfo {
    const char* ClassName;
    const char* Title;   // LanguageTitle()
    const char* Filter;  // the built-in DefaultFilter()
    std::span<const TTokenKindRow> Kinds;
    const char* Sample;                        // SampleText()
    TCharSet Identifiers = IdentifierChars();  // IdentifierSet()
};

// A language from its kind enumeration and its TLanguageInfo: the line ends at its EndOfLine
// kind, its filter is custom when it differs from the built-in one, and the kinds most
// languages have reach their attributes by name (an accessor of a kind the language lacks fails
// to compile where it is called).
template <TokenKindEnum KindEnum>
class TLanguageHighlighter : public TCustomHighlighter {
  public:
    // The languages' rules say Kind; the window and the tests also know it as TtkTokenKind.
    using Kind = KindEnum;
    using TtkTokenKind = KindEnum;

    const char* ClassName() const override { return fInfo->ClassName; }
    std::string LanguageTitle() const override { return fInfo->Title; }
    std::string SampleText() const override { return fInfo->Sample; }
    TCharSet IdentifierSet() const override { return fInfo->Identifiers; }
    bool LineEnded() const override { return fTokenKind == static_cast<int>(Kind::EndOfLine); }
    bool FilterIsCustom() const override { return DefaultFilter() != fInfo->Filter; }

    THighlighterAttributes* CommentAttri() const { return KindAttribute(Kind::Comment); }
    THighlighterAttributes* IdentifierAttri() const { return KindAttribute(Kind::Identifier); }
    THighlighterAttributes* KeyAttri() const { return KindAttribute(Kind::Key); }
    THighlighterAttributes* NumberAttri() const { return KindAttribute(Kind::Number); }
    THighlighterAttributes* SpaceAttri() const { return KindAttribute(Kind::Space); }
    THighlighterAttributes* StringAttri() const { return KindAttribute(Kind::String); }
    THighlighterAttributes* SymbolAttri() const { return KindAttribute(Kind::Symbol); }

  protected:
    // `info` is the language's constant (kept by reference, like the kind table).
    explicit TLanguageHighlighter(const TLanguageInfo& info) : fInfo(&info) {
        UseKindTable(info.Kinds);
        SetDefaultFilter(info.Filter);
        UseStandardRoles();
    }
    void SetKind(Kind k) { fTokenKind = static_cast<int>(k); }

    // What a rule looks at: the line's bytes, the byte at the scan position and the byte after
    // it (0 where the line ends, so that nothing past the NUL is read).
    struct TScanBytes {
        const unsigned char* s;
        unsigned char c;
        unsigned char next;
    };
    TScanBytes ScanBytes() const {
        const auto* s = reinterpret_cast<const unsigned char*>(fLine);
        const unsigned char c = s[fRun];
        return {s, c, s[fRun + (c != 0)]};
    }

    // The steps of the rules most languages write alike; each makes the token at the scan
    // position and moves the scan position past it.

    using TCustomHighlighter::LineBreakToken;
    // NUL ends the line; LF, CR or CR LF is one Space token.
    void LineBreakToken(unsigned char c) { LineBreakToken(c, Kind::EndOfLine, Kind::Space); }
    // At a line break or the end of the line, takes it as LineBreakToken does and answers
    // true; a range carries over it unchanged.
    bool TakeLineBreak() {
        const auto c = static_cast<unsigned char>(fLine[fRun]);
        if (!scan::IsLineEnd(c)) return false;
        LineBreakToken(c);
        return true;
    }
    // The token that goes on with a range an earlier line left open: at a line break it takes
    // the break and answers false (the range carries over); otherwise the token is of `kind`
    // and it answers true, for the caller to scan the text.
    bool ContinueRange(Kind kind) {
        if (TakeLineBreak()) return false;
        SetKind(kind);
        return true;
    }
    // `length` bytes of `kind`.
    void TakeToken(Kind kind, int length) {
        SetKind(kind);
        fRun += length;
    }
    void SymbolToken(int length) { TakeToken(Kind::Symbol, length); }
    // A byte no rule claims, with the byte after it where it leads a double-byte character.
    void StrayToken(Kind kind) {
        const auto c = static_cast<unsigned char>(fLine[fRun]);
        TakeToken(kind, IsLeadByte(c) && fLine[fRun + 1] != 0 ? 2 : 1);
    }
    // The blank at the scan position and the blanks and control bytes after it.
    void SpaceRunToken() {
        SetKind(Kind::Space);
        do ++fRun;
        while (scan::IsSpaceRunChar(static_cast<unsigned char>(fLine[fRun])));
    }
    // The blank at the scan position and the bytes after it that `run` takes.
    void SpaceRunToken(const scan::ByteTable& run) {
        SetKind(Kind::Space);
        fRun = scan::SkipWhile(fLine, fRun + 1, run);
    }
    // Of `kind` from the scan position up to the line break or the end of the line; the first
    // `skip` bytes are taken whatever they are.
    void RestOfLineToken(Kind kind, int skip) {
        SetKind(kind);
        fRun += skip;
        while (!scan::IsLineEnd(static_cast<unsigned char>(fLine[fRun]))) ++fRun;
    }

    // The identifier at the scan position, its bytes hashed through `identHash` (see
    // ScanHashedIdentifier): a Key where `table` lists it under its hash, byte for byte,
    // otherwise an Identifier. Answers the keyword found, or null.
    template <class T, class Table>
    auto KeywordOrIdentifierToken(const T* identHash, const Table& table) {
        return HashedWordToken(identHash, table,
                               [this](std::string_view w) { return KeywordEqualsExact(w); });
    }
    // The same, where bytes of equal `hashValues` count as equal (case-insensitive words).
    template <class T, class Table, class V>
    auto KeywordOrIdentifierToken(const T* identHash, const Table& table, const V* hashValues) {
        return HashedWordToken(identHash, table, [this, hashValues](std::string_view w) {
            return KeywordEqualsHashed(w, hashValues);
        });
    }
    // The word from the scan position to `end`: of the kind `table` (a kw::BuildKindedTable)
    // gives it, or an Identifier.
    template <class Table>
    void KindedWordToken(const unsigned char* end, const Table& table) {
        const auto* word = reinterpret_cast<const unsigned char*>(fLine) + fRun;
        const auto len = static_cast<std::size_t>(end - word);
        fToIdent = fLine + fRun;
        fStringLen = static_cast<int>(len);
        fRun += static_cast<int>(len);
        SetKind(Kind::Identifier);
        if (const auto* w = table.Find(kw::ByteSlotOf(word, len),
                                       [&](const auto& c) { return c.Is(word, len); }))
            SetKind(w->kind);
    }

  private:
    // Comment, Identifier, Key, String, Space and Symbol answer the six roles; a language
    // without an Identifier or a String kind has no attribute for that role.
    void UseStandardRoles() {
        THighlighterAttributes* identifier = nullptr;
        THighlighterAttributes* string = nullptr;
        if constexpr (requires { Kind::Identifier; }) identifier = IdentifierAttri();
        if constexpr (requires { Kind::String; }) string = StringAttri();
        SetRoleAttributes(CommentAttri(), identifier, KeyAttri(), string, SpaceAttri(),
                          SymbolAttri());
    }

    template <class T, class Table, class Equals>
    auto HashedWordToken(const T* identHash, const Table& table, Equals equals) {
        const int hash = ScanHashedIdentifier(identHash);
        SetKind(Kind::Identifier);
        const auto* k = table.Find(static_cast<std::size_t>(hash), equals);
        if (k) SetKind(Kind::Key);
        return k;
    }

    const TLanguageInfo* fInfo;
};

// A language whose lines carry a range state of one byte from one line to the next; it starts
// at NoRange.
template <TokenKindEnum KindEnum, class RangeEnum>
class TRangedHighlighter : public TLanguageHighlighter<KindEnum> {
  public:
    using Range = RangeEnum;
    using TRangeState = RangeEnum;

    std::uintptr_t SaveRange() const override { return this->fRange; }
    void RestoreRange(std::uintptr_t value) override {
        this->fRange = static_cast<std::uint8_t>(value & 0xFF);
    }
    void ClearRange() override { SetRange(RangeEnum::NoRange); }

  protected:
    explicit TRangedHighlighter(const TLanguageInfo& info) : TLanguageHighlighter<KindEnum>(info) {
        SetRange(RangeEnum::NoRange);
    }
    void SetRange(RangeEnum r) { this->fRange = static_cast<std::uint8_t>(r); }
    // Moves the scan position to where a block comment or a quoted text stops on this line;
    // one that closes there leaves the range for `afterClose`.
    void MoveToStop(scan::Stop stop, RangeEnum afterClose = RangeEnum::NoRange) {
        this->fRun = stop.pos;
        if (stop.closed) SetRange(afterClose);
    }
    bool InRange(RangeEnum r) const { return this->fRange == static_cast<std::uint8_t>(r); }
    // The one-byte symbol at the scan position, after which the range is `next`.
    void RangeSymbolToken(RangeEnum next) {
        this->SymbolToken(1);
        SetRange(next);
    }
};

// A language whose rules scan sixteen bytes at a time: they need to know where the line ends.
template <class Base>
class TWithLineEnd : public Base {
  public:
    void StartLine(const char* line, int lineIndex) override {
        fEnd = scan::LineEnd(line ? line : "");
        Base::StartLine(line, lineIndex);
    }

  protected:
    using Base::Base;

    const unsigned char* fEnd = reinterpret_cast<const unsigned char*>(this->fLine);  // its NUL
};

// ---------------------------------------------------------------------------------------------
// The process-wide list of highlighter classes

struct THighlighterClass {
    const char* ClassName;
    std::unique_ptr<TCustomHighlighter> (*Create)();
};

// Adds the class unless it is listed already.
void RegisterHighlighterClass(const THighlighterClass* cls);
// The registered classes in order of registration.
const std::vector<const THighlighterClass*>& HighlighterList();

}  // namespace hl
