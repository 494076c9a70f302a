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

struct LanguageColours {
    const char* language;  // short name of the language table
    std::initializer_list<ColourSetting> settings;
    const char* filter = nullptr;  // DefaultFilter text, where the window sets one
};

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
    {"cpp",
     {{"CommentAttri", hl::clGreen},
      {"IdentifierAttri", hl::clNavy},
      {"KeyAttri", hl::clRed},
      {"SpaceAttri", hl::clPurple},
      {"SymbolAttri", hl::clPurple}},
     "C++ Files (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp"},
    {"java",
     {{"CommentAttri", hl::clGreen},
      {"IdentifierAttri", hl::clNavy},
      {"KeyAttri", hl::clRed},
      {"SpaceAttri", hl::clPurple},
      {"SymbolAttri", hl::clPurple}}},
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
    {"js",
     {{"CommentAttri", hl::clGreen},
      {"IdentifierAttri", hl::clNavy},
      {"KeyAttri", hl::clRed},
      {"SpaceAttri", hl::clPurple},
      {"SymbolAttri", hl::clPurple}}},
    {"perl",
     {{"CommentAttri", hl::clGreen},
      {"IdentifierAttri", hl::clNavy},
      {"KeyAttri", hl::clRed},
      {"SpaceAttri", hl::clPurple},
      {"SymbolAttri", hl::clPurple}},
     "Perl Files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi"},
    {"css",
     {{"CommentAttri", hl::clGreen},
      {"KeyAttri", hl::clRed},
      {"SpaceAttri", hl::clPurple},
      {"SymbolAttri", hl::clPurple}}},
    {"vb",
     {{"CommentAttri", hl::clGreen},
      {"IdentifierAttri", hl::clNavy},
      {"KeyAttri", hl::clRed},
      {"SpaceAttri", hl::clPurple},
      {"SymbolAttri", hl::clPurple}}},
};

// The display name every language gives the attribute of a member name.
const char* DisplayNameOf(std::string_view member) {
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
    return nullptr;
}

}  // namespace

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

void ApplyWindowColours(const char* language, hl::TCustomHighlighter& highlighter) {
    for (const LanguageColours& l : kWindowColours) {
        if (std::string_view(l.language) != language) continue;
        highlighter.BeginLoading();
        for (const ColourSetting& s : l.settings) {
            const char* name = DisplayNameOf(s.member);
            hl::THighlighterAttributes* attribute =
                name ? highlighter.AttributeByName(name) : nullptr;
            if (!attribute) continue;
            attribute->SetForeground(s.colour);
            if (s.bold) attribute->SetStyle(attribute->Style() | hl::fsBold);
        }
        if (l.filter) highlighter.SetDefaultFilter(l.filter);
        highlighter.Loaded();
    }
}

void TfrmViewer::CreateHighlighters() {
    hl::RegisterHighlighterClasses();
    const struct {
        const char* language;
        std::unique_ptr<hl::TCustomHighlighter> TfrmViewer::*member;
    } kObjects[] = {
        {"html", &TfrmViewer::synHTML}, {"sql", &TfrmViewer::synSQL},
        {"php", &TfrmViewer::synPHP},   {"cpp", &TfrmViewer::synCpp},
        {"java", &TfrmViewer::synJava}, {"pas", &TfrmViewer::synPas},
        {"js", &TfrmViewer::synJS},     {"perl", &TfrmViewer::synPerl},
        {"css", &TfrmViewer::synCss},   {"vb", &TfrmViewer::synVB},
    };
    for (const auto& o : kObjects) {
        auto& slot = this->*o.member;
        slot = hl::CreateHighlighter(o.language);
        if (slot) ApplyWindowColours(o.language, *slot);
    }
    if (auto* sql = dynamic_cast<hl::TSqlHighlighter*>(synSQL.get()))
        sql->SetSQLDialect(hl::TSqlHighlighter::sqlSybase);
}

hl::TCustomHighlighter* TfrmViewer::HighlighterOfKind(DocumentKind kind) const {
    switch (kind) {
        case DocumentKind::PHP:
            return synPHP.get();
        case DocumentKind::HTML:
            return synHTML.get();
        case DocumentKind::SQL:
            return synSQL.get();
        case DocumentKind::JavaScript:
            return synJS.get();
        case DocumentKind::Perl:
            return synPerl.get();
        case DocumentKind::CSS:
            return synCss.get();
        case DocumentKind::Cpp:
            return synCpp.get();
        case DocumentKind::Pascal:
            return synPas.get();
        case DocumentKind::VisualBasic:
            return synVB.get();
        case DocumentKind::Java:
            return synJava.get();
        case DocumentKind::PlainText:
        case DocumentKind::Picture:
            break;
    }
    return nullptr;
}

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
