// The window's ten highlighter objects: created with the window, given the
// window's colours, attached to both panes by the document kind.
#include <QPointer>

#include "editor/frmviewer.h"
#include "editor/window_colours.h"
#include "highlighters/languages.h"
#include "highlighters/sql.h"
#include "platform/editor_control.h"

namespace {

using hl::TColor;

// Attribute settings of the window, by the attribute's member name. Only
// foreground colours and one bold style are set; the rest keeps the
// highlighter's defaults.
struct ColourSetting {
    const char* member;
    TColor colour;
    bool bold = false;
};

// One row of the colour table, found by its language name. A setting that is not listed here
// leaves that attribute of the highlighter untouched.
struct LanguageColours {
    const char* language;  // short name of the language table
    // An initializer_list only points at its elements, so the five rows built from kCodeColours
    // share one array, which must live as long as the table.
    std::initializer_list<ColourSetting> settings;
    // Null leaves the highlighter's own filter in place, as for "sql" or "java".
    const char* filter = nullptr;  // DefaultFilter text, where the window sets one
};

// C++, Java, JavaScript, Perl and Visual Basic share one scheme.
const std::initializer_list<ColourSetting> kCodeColours = {
    {"CommentAttri", hl::clGreen}, {"IdentifierAttri", hl::clNavy}, {"KeyAttri", hl::clRed},
    {"SpaceAttri", hl::clPurple},  {"SymbolAttri", hl::clPurple},
};

// The language names here must match those in kHighlighterMembers exactly. A highlighter whose
// name has no row keeps its default colours, and nothing reports it.
const LanguageColours kWindowColours[] = {
    {"html",
     {{"AndAttri", hl::clTeal},
      {"CommentAttri", hl::clGreen},
      {"IdentifierAttri", hl::clNavy},
      {"KeyAttri", hl::clBlue},
      {"SymbolAttri", hl::clMaroon},
      {"UndefKeyAttri", hl::clPurple},
      {"ValueAttri", hl::clRed}},
     "HTML Document (*.htm,*.html)|*.htm;*.html"},
    {"sql",
     {{"CommentAttri", hl::clGreen},
      {"DataTypeAttri", hl::clMaroon},
      {"DefaultPackageAttri", hl::clNavy},
      {"ExceptionAttri", hl::clBlue},
      {"FunctionAttri", hl::clBlue},
      {"IdentifierAttri", hl::clRed},
      {"KeyAttri", hl::clBlue}}},
    {"php",
     {{"CommentAttri", hl::clGreen},
      {"IdentifierAttri", hl::clNavy, true},
      {"KeyAttri", hl::clBlue},
      {"NumberAttri", hl::clNavy},
      {"StringAttri", hl::clMaroon},
      {"SymbolAttri", hl::clRed},
      {"VariableAttri", hl::clRed}},
     "PHP Files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc"},
    {"cpp", kCodeColours, "C++ Files (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp"},
    {"java", kCodeColours},
    {"pas",
     {{"AsmAttri", hl::clMaroon},
      {"CommentAttri", hl::clGreen},
      {"DirectiveAttri", hl::clOlive},
      {"IdentifierAttri", hl::clNavy},
      {"KeyAttri", hl::clRed},
      {"NumberAttri", hl::clRed},
      {"FloatAttri", hl::clPurple},
      {"HexAttri", hl::clFuchsia},
      {"SpaceAttri", hl::clPurple},
      {"StringAttri", hl::clMaroon},
      {"CharAttri", hl::clMaroon},
      {"SymbolAttri", hl::clPurple}}},
    {"js", kCodeColours},
    {"perl", kCodeColours, "Perl Files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi"},
    {"css",
     {{"CommentAttri", hl::clGreen},
      {"KeyAttri", hl::clRed},
      {"SpaceAttri", hl::clPurple},
      {"SymbolAttri", hl::clPurple}}},
    {"vb", kCodeColours},
};

// The display name every language gives the attribute of a member name.
const char* DisplayNameOf(std::string_view member) {
    // Settings are keyed by member name, but a highlighter is asked by display name, so a new
    // member name in kWindowColours needs a row here too.
    static const struct {
        const char* member;
        const char* name;
    } kNames[] = {
        {"AndAttri", "Escape Ampersand"},
        {"AsmAttri", "Assembler"},
        {"CharAttri", "Character"},
        {"CommentAttri", "Comment"},
        {"DataTypeAttri", "Data Type"},
        {"DefaultPackageAttri", "Default Packages"},
        {"DirectiveAttri", "Preprocessor"},
        {"ExceptionAttri", "Exception"},
        {"FloatAttri", "Float"},
        {"FunctionAttri", "Function"},
        {"HexAttri", "Hexadecimal"},
        {"IdentifierAttri", "Identifier"},
        {"KeyAttri", "Reserved Word"},
        {"NumberAttri", "Number"},
        {"SpaceAttri", "Space"},
        {"StringAttri", "String"},
        {"SymbolAttri", "Symbol"},
        {"UndefKeyAttri", "Unknown Word"},
        {"ValueAttri", "Value"},
        {"VariableAttri", "Variable"},
    };
    for (const auto& n : kNames)
        if (member == n.member) return n.name;
    // Both callers test for null: ApplyWindowColours skips such a setting, UnresolvedWindowColours
    // lists it.
    return nullptr;
}

// The window's highlighter objects: the language each is made from and the
// document kind it shows.
struct HighlighterMember {
    const char* language;
    // Pointer to the window's owning member, so one loop can fill or look up the slots without a
    // switch over the languages.
    std::unique_ptr<hl::TCustomHighlighter> TfrmViewer::*member;
    DocumentKind kind;
};
const HighlighterMember kHighlighterMembers[] = {
    {"html", &TfrmViewer::synHTML, DocumentKind::HTML},
    {"sql", &TfrmViewer::synSQL, DocumentKind::SQL},
    {"php", &TfrmViewer::synPHP, DocumentKind::PHP},
    {"cpp", &TfrmViewer::synCpp, DocumentKind::Cpp},
    {"java", &TfrmViewer::synJava, DocumentKind::Java},
    {"pas", &TfrmViewer::synPas, DocumentKind::Pascal},
    {"js", &TfrmViewer::synJS, DocumentKind::JavaScript},
    {"perl", &TfrmViewer::synPerl, DocumentKind::Perl},
    {"css", &TfrmViewer::synCss, DocumentKind::CSS},
    {"vb", &TfrmViewer::synVB, DocumentKind::VisualBasic},
};

}  // namespace

// Checks the colour table against the highlighters, since ApplyWindowColours passes over a setting
// it cannot resolve. Each failure is reported as language and member, for example "sql:KeyAttri";
// an empty result means that every setting of the languages built in finds its attribute.
std::vector<std::string> UnresolvedWindowColours() {
    std::vector<std::string> missing;
    for (const LanguageColours& l : kWindowColours) {
        auto highlighter = hl::CreateHighlighter(l.language);
        if (!highlighter) continue;  // language not built in
        for (const ColourSetting& s : l.settings) {
            const char* name = DisplayNameOf(s.member);
            if (!name || !highlighter->AttributeByName(name))
                missing.push_back(std::string(l.language) + ":" + s.member);
        }
    }
    return missing;
}

// Copies one language's row into the given highlighter. "KeyAttri" of "cpp", for instance, becomes
// "Reserved Word", and the attribute found under that name turns red. A language without a row
// changes nothing; the name must not be null, because it is compared as a string_view.
void ApplyWindowColours(const char* language, hl::TCustomHighlighter& highlighter) {
    for (const LanguageColours& l : kWindowColours) {
        if (std::string_view(l.language) != language) continue;
        // BeginLoading and Loaded bracket all changes, so an early exit between them would leave
        // the highlighter in its loading state.
        highlighter.BeginLoading();
        for (const ColourSetting& s : l.settings) {
            const char* name = DisplayNameOf(s.member);
            hl::THighlighterAttributes* attribute =
                name ? highlighter.AttributeByName(name) : nullptr;
            if (!attribute) continue;
            attribute->SetForeground(s.colour);
            // The bold bit is added to the style already there, so other default styles survive.
            // Only the "php" identifier asks for it.
            if (s.bold) attribute->SetStyle(attribute->Style() | hl::fsBold);
        }
        if (l.filter) highlighter.SetDefaultFilter(l.filter);
        highlighter.Loaded();
    }
}

void TfrmViewer::CreateHighlighters() {
    // The classes are registered before the loop asks for highlighters by language name.
    hl::RegisterHighlighterClasses();
    for (const HighlighterMember& o : kHighlighterMembers) {
        auto& slot = this->*o.member;
        // The slot owns the new object and destroys the one it held before, so panes still
        // attached to an old highlighter must be detached first. It stays null for a language that
        // is not built in.
        slot = hl::CreateHighlighter(o.language);
        if (slot) ApplyWindowColours(o.language, *slot);
    }
    // The cast also gives null for an empty slot, so a build without SQL skips the dialect.
    if (auto* sql = dynamic_cast<hl::TSqlHighlighter*>(synSQL.get()))
        sql->SetSQLDialect(hl::TSqlHighlighter::sqlSybase);
}

// Returns a borrowed pointer; the window keeps ownership. The result is also null when the kind is
// listed but its language is not built in.
hl::TCustomHighlighter* TfrmViewer::HighlighterOfKind(DocumentKind kind) const {
    for (const HighlighterMember& o : kHighlighterMembers)
        if (o.kind == kind) return (this->*o.member).get();
    return nullptr;  // plain text and pictures
}

// Both panes share one highlighter object. A null result is passed on as well, which takes the
// previous document's highlighter off. Unlike DetachHighlighters, this expects both panes to
// exist.
void TfrmViewer::AttachHighlighter(DocumentKind kind) {
    hl::TCustomHighlighter* highlighter = HighlighterOfKind(kind);
    synDoc->SetHighlighter(highlighter);
    synMirror->SetHighlighter(highlighter);
}

void TfrmViewer::DetachHighlighters() {
    // The panes outlive the highlighter members (Qt deletes children last).
    if (synDoc) synDoc->SetHighlighter(nullptr);
    if (synMirror) synMirror->SetHighlighter(nullptr);
}
