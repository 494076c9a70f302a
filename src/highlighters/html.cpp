/*
 * Splits HTML into tokens, one for each AdvanceToken call, with the state in fRange deciding how
 * the next character is read. In NoRange, TextProc gathers document text; '<' leads to a tag name,
 * then to attributes and their values, and '>' leads back to text. Comments and quoted values keep
 * their range across line ends, so scanning a line depends on the range left by the line before
 * it. Tag names are looked up by a sum-of-letters hash and named references by their first letter,
 * both through tables built at compile time. A reference takes two calls: TextProc recognises it
 * and stops in front of it, then ReferenceProc emits it.
 */
#include "highlighters/html.h"

#include <cstring>

#include "highlighters/keyword_table.h"
#include "highlighters/scan.h"

namespace hl {

namespace {

using scan::At;

using Kind = THtmlHighlighter::TtkTokenKind;
using Range = THtmlHighlighter::TRangeState;

// ----- tables --------------------------------------------------------------------------------

// Keyword hash values: '!' 123, '/' 122, letters 1..26 regardless of case, all else 0.
constexpr std::array<int, 256> kHashValue = [] {
    auto t = scan::LetterValues<int>();
    t['!'] = 123;
    // A closing tag hashes to 122 more than its opening tag: "B" gives 2 and "/B" gives 124.
    t['/'] = 122;
    return t;
}();

// ClassifyTagName reads letters, '!' and '/' first and digits after them, so a name with a digit
// in the middle could not be matched. The hash of a new name must also stay within kMaxKeyHash;
// "/BLOCKQUOTE" reaches 122 + 121 = 243.
constexpr std::string_view kTagNames[] = {
    // opening tags
    "A", "ABBR", "ACRONYM", "ADDRESS", "APPLET", "AREA", "B", "BASE", "BASEFONT", "BDO", "BGSOUND",
    "BIG", "BLINK", "BLOCKQUOTE", "BODY", "BR", "BUTTON", "CAPTION", "CENTER", "CITE", "CODE",
    "COL", "COLGROUP", "COMMENT", "DD", "DEL", "DFN", "DIR", "DIV", "DL", "DT", "EM", "EMBED",
    "FIELDSET", "FONT", "FORM", "FRAME", "FRAMESET", "H1", "H2", "H3", "H4", "H5", "H6", "HEAD",
    "HR", "HTML", "I", "IFRAME", "ILAYER", "IMG", "INPUT", "INS", "ISINDEX", "KBD", "KEYGEN",
    "LABEL", "LAYER", "LEGend", "LI", "LINK", "LISTING", "MAP", "MARQUEE", "MENU", "META",
    "MULTICOL", "NEXTID", "NOBR", "NOEMBED", "NOFRAMES", "NOLAYER", "NOSCRIPT", "object", "OL",
    "OPTGROUP", "OPTION", "P", "PARAM", "PLAINTEXT", "PRE", "Q", "S", "SAMP", "SCRIPT", "SELECT",
    "SERVER", "SMALL", "SPACER", "SPAN", "STRIKE", "STRONG", "STYLE", "SUB", "SUP", "TABLE",
    "TBODY", "TD", "TEXTAREA", "TFOOT", "TH", "THEAD", "TITLE", "TR", "TT", "U", "UL", "var", "WBR",
    "XMP",
    // closing tags
    "/A", "/ABBR", "/ACRONYM", "/ADDRESS", "/APPLET", "/B", "/BDO", "/BIG", "/BLINK", "/BLOCKQUOTE",
    "/BODY", "/BUTTON", "/CAPTION", "/CENTER", "/CITE", "/CODE", "/COLGROUP", "/COMMENT", "/DD",
    "/DEL", "/DFN", "/DIR", "/DIV", "/DL", "/DT", "/EM", "/EMBED", "/FIELDSET", "/FONT", "/FORM",
    "/FRAMESET", "/H1", "/H2", "/H3", "/H4", "/H5", "/H6", "/HEAD", "/HTML", "/I", "/IFRAME",
    "/ILAYER", "/INS", "/KBD", "/LABEL", "/LAYER", "/LEGend", "/LI", "/LISTING", "/MAP", "/MARQUEE",
    "/MENU", "/MULTICOL", "/NOBR", "/NOEMBED", "/NOFRAMES", "/NOLAYER", "/NOSCRIPT", "/object",
    "/OL", "/OPTGROUP", "/OPTION", "/P", "/PRE", "/Q", "/S", "/SAMP", "/SCRIPT", "/SELECT",
    "/SERVER", "/SMALL", "/SPAN", "/STRIKE", "/STRONG", "/STYLE", "/SUB", "/SUP", "/TABLE",
    "/TBODY", "/TD", "/TEXTAREA", "/TFOOT", "/TH", "/THEAD", "/TITLE", "/TR", "/TT", "/U", "/UL",
    "/var", "/XMP",
    // declaration
    "!DOCTYPE"};
constexpr int kTagNameCount = sizeof(kTagNames) / sizeof(kTagNames[0]);
static_assert(kTagNameCount == 202);

// Must give the same sum as ClassifyTagName, or a name would be filed in one slot and sought in
// another. Digits count by their value because kHashValue holds 0 for them: "H1" is 8 + 1 = 9 and
// "H2" is 10, while "!DOCTYPE" is 123 + 88 = 211.
constexpr int TagHash(std::string_view s) {
    int h = 0;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        h += (c >= '0' && c <= '9') ? c - '0' : kHashValue[u];
    }
    return h;
}

// Tag name candidates per hash value.
constexpr auto kSlots = kw::BuildKeywordTable<THtmlHighlighter::kMaxKeyHash + 1>(
    std::to_array(kTagNames), [](std::string_view n) { return TagHash(n); });

// Names are compared with case, as "&Dagger;" and "&dagger;" are different entries. The closing
// ';' is part of each name, so no name is a prefix of another and the order of the entries cannot
// change which one matches.
constexpr const char* kEntities[] = {
    "&Alpha;",    "&Beta;",   "&Gamma;",   "&Delta;",   "&Epsilon;", "&Zeta;",    "&Eta;",
    "&Theta;",    "&Iota;",   "&Kappa;",   "&Lambda;",  "&Mu;",      "&Nu;",      "&Xi;",
    "&Omicron;",  "&Pi;",     "&Rho;",     "&Sigma;",   "&Tau;",     "&Upsilon;", "&Phi;",
    "&Chi;",      "&Psi;",    "&Omega;",   "&alpha;",   "&beta;",    "&gamma;",   "&delta;",
    "&epsilon;",  "&zeta;",   "&eta;",     "&theta;",   "&iota;",    "&kappa;",   "&lambda;",
    "&mu;",       "&nu;",     "&xi;",      "&omicron;", "&pi;",      "&rho;",     "&sigmaf;",
    "&sigma;",    "&tau;",    "&upsilon;", "&phi;",     "&chi;",     "&psi;",     "&omega;",
    "&thetasym;", "&upsih;",  "&piv;",     "&bull;",    "&hellip;",  "&prime;",   "&Prime;",
    "&oline;",    "&frasl;",  "&weierp;",  "&image;",   "&real;",    "&trade;",   "&alefsym;",
    "&larr;",     "&uarr;",   "&rarr;",    "&darr;",    "&harr;",    "&crarr;",   "&lArr;",
    "&uArr;",     "&rArr;",   "&dArr;",    "&hArr;",    "&forall;",  "&part;",    "&exist;",
    "&empty;",    "&nabla;",  "&isin;",    "&notin;",   "&ni;",      "&prod;",    "&sum;",
    "&minus;",    "&lowast;", "&radic;",   "&prop;",    "&infin;",   "&ang;",     "&and;",
    "&or;",       "&cap;",    "&cup;",     "&int;",     "&there4;",  "&sim;",     "&cong;",
    "&asymp;",    "&ne;",     "&equiv;",   "&le;",      "&ge;",      "&sub;",     "&sup;",
    "&nsub;",     "&sube;",   "&supe;",    "&oplus;",   "&otimes;",  "&perp;",    "&sdot;",
    "&lceil;",    "&rceil;",  "&lfloor;",  "&rfloor;",  "&lang;",    "&rang;",    "&loz;",
    "&spades;",   "&clubs;",  "&hearts;",  "&diams;",   "&lsquo;",   "&rsquo;",   "&sbquo;",
    "&ldquo;",    "&rdquo;",  "&bdquo;",   "&dagger;",  "&Dagger;",  "&permil;",  "&lsaquo;",
    "&rsaquo;",   "&quot;",   "&amp;",     "&lt;",      "&gt;",      "&ndash;",   "&mdash;",
    "&nbsp;",     "&thinsp;", "&ensp;",    "&emsp;",    "&iexcl;",   "&cent;",    "&pound;",
    "&curren;",   "&yen;",    "&brvbar;",  "&brkbar;",  "&sect;",    "&uml;",     "&die;",
    "&copy;",     "&ordf;",   "&laquo;",   "&not;",     "&shy;",     "&reg;",     "&macr;",
    "&hibar;",    "&deg;",    "&plusmn;",  "&sup2;",    "&sup3;",    "&acute;",   "&micro;",
    "&para;",     "&middot;", "&cedil;",   "&sup1;",    "&ordm;",    "&raquo;",   "&frac14;",
    "&frac12;",   "&frac34;", "&iquest;",  "&Agrave;",  "&Aacute;",  "&Acirc;",   "&Atilde;",
    "&Auml;",     "&Aring;",  "&AElig;",   "&Ccedil;",  "&Egrave;",  "&Eacute;",  "&Ecirc;",
    "&Euml;",     "&Igrave;", "&Iacute;",  "&Icirc;",   "&Iuml;",    "&ETH;",     "&Ntilde;",
    "&Ograve;",   "&Oacute;", "&Ocirc;",   "&Otilde;",  "&Ouml;",    "&times;",   "&Oslash;",
    "&Ugrave;",   "&Uacute;", "&Ucirc;",   "&Uuml;",    "&Yacute;",  "&THORN;",   "&szlig;",
    "&agrave;",   "&aacute;", "&acirc;",   "&atilde;",  "&auml;",    "&aring;",   "&aelig;",
    "&ccedil;",   "&egrave;", "&eacute;",  "&ecirc;",   "&euml;",    "&igrave;",  "&iacute;",
    "&icirc;",    "&iuml;",   "&eth;",     "&ntilde;",  "&ograve;",  "&oacute;",  "&ocirc;",
    "&otilde;",   "&ouml;",   "&divide;",  "&oslash;",  "&ugrave;",  "&uacute;",  "&ucirc;",
    "&uuml;",     "&yacute;", "&thorn;",   "&yuml;",    "&euro;",    "&OElig;",   "&oelig;",
    "&scaron;",   "&Scaron;", "&fnof;",    "&circ;"};
// EntityIndex sizes its arrays by kEntityCount, so adding a name here means raising that constant
// in the header too.
static_assert(sizeof(kEntities) / sizeof(kEntities[0]) == THtmlHighlighter::kEntityCount);

// The entities grouped by the character after '&', each group in table order, so a lookup
// compares only the names that can match.
struct EntityIndex {
    // Group c occupies order[start[c]] up to, but not including, order[start[c + 1]]. Equal bounds
    // mean an empty group, and the 257th element gives group 255 its end.
    std::array<int, 257> start{};
    // Positions in kEntities, sorted by group.
    std::array<int, THtmlHighlighter::kEntityCount> order{};
    // Indexed by position in kEntities, not by position in order. The length includes '&' and ';',
    // so "&Mu;" has 4.
    std::array<int, THtmlHighlighter::kEntityCount> lengths{};
    // A counting sort: count the names per character, turn the counts into start offsets, then
    // place each index at the next free spot of its group. Eight names begin with 'A' and none
    // with a lower character, so start['A'] is 0 and start['B'] is 8; "&Alpha;", entry 0, goes to
    // order[0] and "&Beta;", entry 1, to order[8].
    constexpr EntityIndex() {
        std::array<int, 256> count{};
        for (const char* e : kEntities) ++count[static_cast<unsigned char>(e[1])];
        for (int c = 0; c < 256; ++c) start[c + 1] = start[c] + count[c];
        std::array<int, 256> fill{};
        for (int i = 0; i < THtmlHighlighter::kEntityCount; ++i) {
            const auto c = static_cast<unsigned char>(kEntities[i][1]);
            order[start[c] + fill[c]++] = i;
            lengths[i] = static_cast<int>(std::string_view(kEntities[i]).size());
        }
    }
};
constexpr EntityIndex kEntityIndex;

// Scanning rules named by the dispatch table.
enum Rule : std::uint8_t {
    rWord,
    rLineBreak,  // NUL, LF or CR
    rSpace,
    rQuote,
    rReference,
    rTagOpen,
    rEquals,
    rTagClose,
};

// The table knows only the character, not the range. Handlers such as QuoteProc and ReferenceProc
// look at fRange themselves and fall back to WordProc where the character has no special meaning.
constexpr std::array<Rule, 256> kDispatch = [] {
    auto t = scan::BasicDispatch(rWord, rLineBreak, rSpace);
    scan::SetRules(
        t, {{"\"'", rQuote}, {"&", rReference}, {"<", rTagOpen}, {"=", rEquals}, {">", rTagClose}});
    return t;
}();

// Characters that end document text: below 32, '&', '<'.
constexpr TCharSet kTextStop = TCharSet::Range(0, 31) | TCharSet::Of("&<");
constexpr TCharSet kLetters = TCharSet::Range('A', 'Z') | TCharSet::Range('a', 'z');
// With '/' and '!' among the name characters, "/body" and "!DOCTYPE" are each read as one name
// after the '<'.
constexpr TCharSet kTagHashChars = kLetters | TCharSet::Of("!/");
constexpr TCharSet kDigits = TCharSet::Range('0', '9');
constexpr TCharSet kHexDigits = kDigits | TCharSet::Range('A', 'F') | TCharSet::Range('a', 'f');

// Rows stand in the numeric order of THtmlTokenKind, And = 0 to Value = 9, so a new kind needs its
// row at the matching place.
constexpr TTokenKindRow kKinds[] = {
    {Kind::And, "And", "Escape Ampersand", {.Foreground = 0x00FF00, .Style = fsBold}},
    {Kind::Comment, "Comment", "Comment"},
    {Kind::Identifier, "Identifier", "Identifier", {.Style = fsBold}},
    {Kind::Key, "Key", "Reserved Word", {.Foreground = 0xFF0080, .Style = fsBold}},
    {Kind::EndOfLine, "EndOfLine"},
    {Kind::Space, "Space", "Space"},
    {Kind::Symbol, "Symbol", "Symbol", {.Style = fsBold}},
    {Kind::Text, "Text", "Text"},
    {Kind::UndefKey, "UndefKey", "Unknown Word", {.Foreground = 0x0000FF, .Style = fsBold}},
    {Kind::Value, "Value", "Value", {.Foreground = 0xFF8000}},
};
static_assert(IsKindTable(kKinds));

// Past «#», then 'x' and hex digits or decimal digits; returns the position reached.
inline int SkipNumericReference(const char* s, int p) {
    // In "&#x41;" p starts at 2, on the 'x', and the result is 5, the ';'. Without any digits the
    // result is simply where the digits would have begun; checking for the ';' is left to the
    // caller.
    if (s[p] == 'x' || s[p] == 'X') {
        ++p;
        while (kHexDigits.Contains(At(s, p))) ++p;
    } else {
        while (kDigits.Contains(At(s, p))) ++p;
    }
    return p;
}

// Covers the less obvious cases as well: a quoted value that runs over a line end, an unknown tag
// and a named reference.
constexpr const char* kSampleText =
    "<!-- Syntax highlighting -->\r\n"
    "\r\n"
    "<html>\r\n"
    "<body bgcolor=\"red\">\r\n"
    "  <form name=\"frmLogin\" action=\"doSomething.asp\">\r\n"
    "    <input name='user' value='any\r\n"
    "text'>\r\n"
    "  </form>\r\n"
    "  <invalid>Sample &copy;</invalid>\r\n"
    "</body>\r\n"
    "</html>";

constexpr TLanguageInfo kLanguage{
    "THtmlHighlighter", "HTML", "HTML Documents (*.htm;*.html)|*.htm;*.html", kKinds, kSampleText};

}  // namespace

THtmlHighlighter::THtmlHighlighter() : TRangedHighlighter(kLanguage) {}

void THtmlHighlighter::RestoreRange(std::uintptr_t value) {
    fRange = static_cast<std::uint8_t>(value & 0xFF);
    // A recognised reference belongs to the line it was found in.
    fEntityIndex = -1;
}

void THtmlHighlighter::ClearRange() {
    // NoRange has the value 4. Zero is InEntity, so clearing the range to 0 would not mean plain
    // text.
    SetRange(TRangeState::NoRange);
    fEntityIndex = -1;
}

// ----- scanning ------------------------------------------------------------------------------

void THtmlHighlighter::AdvanceToken() {
    fTokenPos = fRun;
    // Comments, text and quoted values are chosen by range before the character is looked at,
    // because '=' or '>' can be ordinary content there.
    switch (static_cast<TRangeState>(fRange)) {
        case TRangeState::InComment:
            CommentProc();
            break;
        case TRangeState::NoRange:
            TextProc();
            break;
        case TRangeState::InSingleQuotedValue:
        case TRangeState::InDoubleQuotedValue:
            if (ContinueRange(TtkTokenKind::Value)) QuotedValueScan();
            break;
        // InEntity, InTagName, InTag and InTagValue arrive here. For InEntity the current
        // character is the '&' that TextProc stopped at, which Dispatch hands to ReferenceProc.
        default:
            Dispatch(At(fLine, fRun));
            break;
    }
}

// For <body bgcolor="red"> the ranges run as follows: '<' sets InTagName, "body" sets InTag,
// "bgcolor" leaves it, '=' sets InTagValue, the quoted value passes through InDoubleQuotedValue
// back to InTag, and '>' sets NoRange.
void THtmlHighlighter::Dispatch(unsigned char c) {
    switch (kDispatch[c]) {
        case rLineBreak:
            LineBreakToken(c);
            break;
        case rSpace:
            SpaceRunToken(scan::kSpaceRunButTab);
            break;
        case rQuote:
            QuoteProc();
            break;
        case rReference:
            ReferenceProc();
            break;
        case rTagOpen:
            TagOpenProc();
            break;
        case rEquals:
            RangeSymbolToken(TRangeState::InTagValue);
            break;
        case rTagClose:
            RangeSymbolToken(TRangeState::NoRange);
            break;
        default:
            WordProc();
            break;
    }
}

void THtmlHighlighter::TagOpenProc() {
    ++fRun;
    // The tests run left to right and stop at the first mismatch, so a line ending right after '<'
    // or '!' is not read beyond its terminating NUL. Other '!' forms, such as "<!DOCTYPE", take
    // the branch below and leave the '!' to the tag name.
    if (fLine[fRun] == '!' && fLine[fRun + 1] == '-' && fLine[fRun + 2] == '-') {
        fRun += 3;
        SetKind(TtkTokenKind::Comment);
        SetRange(TRangeState::InComment);
    } else {
        SetKind(TtkTokenKind::Symbol);
        SetRange(TRangeState::InTagName);
    }
}

// Reads one word according to its place in the tag. A tag name or an unquoted value puts the range
// back to InTag, so the word after it is taken as an attribute name.
void THtmlHighlighter::WordProc() {
    switch (static_cast<TRangeState>(fRange)) {
        case TRangeState::InTagName:
            SetRange(TRangeState::InTag);
            fTokenKind = ClassifyTagName();
            break;
        case TRangeState::InTagValue: {
            SetRange(TRangeState::InTag);
            TakeToken(TtkTokenKind::Value, 1);
            // Only blanks, control characters and '>' end an unquoted value, so in href=a?b=c the
            // whole "a?b=c" is one value.
            for (unsigned char c; (c = At(fLine, fRun)) > 32 && c != '>';) ++fRun;
            break;
        }
        default: {
            TakeToken(TtkTokenKind::Identifier, 1);
            // The first character is taken untested, so a stray quote inside a tag still moves the
            // scan forward. After it, '=' ends the name and can then switch the range to
            // InTagValue.
            for (unsigned char c; (c = At(fLine, fRun)) > 32 && c != '"' && c != '=' && c != '>';)
                ++fRun;
            break;
        }
    }
}

// Sums the hash while moving over the name, then compares the text only with the table names in
// that slot. Returns Key for a known tag, UndefKey for an unknown one, and Identifier when the sum
// lies beyond the table.
int THtmlHighlighter::ClassifyTagName() {
    const int start = fRun;
    long long hash = 0;
    while (kTagHashChars.Contains(At(fLine, fRun))) hash += kHashValue[At(fLine, fRun++)];
    while (kDigits.Contains(At(fLine, fRun))) hash += fLine[fRun++] - '0';
    // KeywordEqualsHashed works on the current word, so its start and length are stored before the
    // lookup.
    fToIdent = fLine + start;
    fStringLen = fRun - start;
    // Keeps the sum inside the slot table, which ends at kMaxKeyHash.
    if (hash > kMaxKeyHash) return int(TtkTokenKind::Identifier);
    // Different names can share a sum, as "P" (16) and "DL" (4 + 12) do, so a filled slot alone
    // does not prove a match.
    const bool known = kSlots.Find(static_cast<std::size_t>(hash), [this](std::string_view n) {
        return KeywordEqualsHashed(n, kHashValue.data());
    });
    return int(known ? TtkTokenKind::Key : TtkTokenKind::UndefKey);
}

void THtmlHighlighter::QuoteProc() {
    switch (static_cast<TRangeState>(fRange)) {
        case TRangeState::InTagValue:
            // The range comes first because QuotedValueScan takes the closing quote from it. The
            // opening quote is then stepped over, or the scan would take it for the closing one.
            SetRange(fLine[fRun] == '"' ? TRangeState::InDoubleQuotedValue
                                        : TRangeState::InSingleQuotedValue);
            TakeToken(TtkTokenKind::Value, 1);
            QuotedValueScan();
            break;
        case TRangeState::InSingleQuotedValue:
        case TRangeState::InDoubleQuotedValue:
            SetKind(TtkTokenKind::Value);
            QuotedValueScan();
            break;
        // A quote that does not follow '=' opens no value and is read as part of a word.
        default:
            WordProc();
            break;
    }
}

void THtmlHighlighter::QuotedValueScan() {
    const char quote = fRange == std::uint8_t(TRangeState::InSingleQuotedValue) ? '\'' : '"';
    MoveToStop(scan::SkipPast(fLine, fRun, quote), TRangeState::InTag);  // or on the next line
}

// Emits the reference TextProc has announced through InEntity. Elsewhere '&' has no such role: in
// an attribute or an unquoted value it is part of the word.
void THtmlHighlighter::ReferenceProc() {
    switch (static_cast<TRangeState>(fRange)) {
        case TRangeState::InEntity: {
            SetKind(TtkTokenKind::And);
            const int idx = fEntityIndex;
            const auto len = idx >= 0 ? kEntityIndex.lengths[static_cast<std::size_t>(idx)] : 0;
            // The index is used only if the text at fRun really holds that name; -1 stands for a
            // numeric reference and goes to the branch below.
            if (idx >= 0 && std::strncmp(fLine + fRun, kEntities[idx], std::size_t(len)) == 0) {
                fRun += len;
            } else {
                // Numeric reference; each step only where the text really has it.
                ++fRun;
                if (fLine[fRun] == '#') {
                    fRun = SkipNumericReference(fLine, fRun + 1);
                    if (fLine[fRun] == ';') ++fRun;
                }
            }
            SetRange(TRangeState::NoRange);
            fEntityIndex = -1;
            break;
        }
        // For "<&" the tag is given up: the '&' becomes text and scanning goes on in NoRange.
        case TRangeState::InTagName:
            TakeToken(TtkTokenKind::Text, 1);
            SetRange(TRangeState::NoRange);
            break;
        default:
            WordProc();
            break;
    }
}

// Collects text up to a line end or other control character, a '<' or a recognised reference. An
// '&' that starts no known reference stays inside the run, so "a & b" is a single token.
void THtmlHighlighter::TextProc() {
    const unsigned char first = At(fLine, fRun);
    if (first < 32 || first == '<') {
        Dispatch(first);
        return;
    }
    SetKind(TtkTokenKind::Text);
    for (;;) {
        while (!kTextStop.Contains(At(fLine, fRun))) ++fRun;
        if (fLine[fRun] != '&') return;
        if (fLine[fRun + 1] == '#') {
            const int reached = SkipNumericReference(fLine, fRun + 2);
            // fRun stays on the '&', so the text token ends before it. The change to InEntity is
            // what lets the next call move on instead of finding the same reference again.
            if (fLine[reached] == ';') {
                fEntityIndex = -1;
                SetRange(TRangeState::InEntity);
            } else {
                fRun = reached;  // an incomplete reference stays text
            }
            return;
        }
        const auto next = At(fLine, fRun + 1);
        // Only names sharing the character after '&' are tried; at the end of the line that
        // character is NUL, whose group is empty. strncmp stops at a NUL, so a name cut off by the
        // line end is not compared beyond it.
        for (int i = kEntityIndex.start[next]; i < kEntityIndex.start[next + 1]; ++i) {
            const int e = kEntityIndex.order[static_cast<std::size_t>(i)];
            const auto len =
                static_cast<std::size_t>(kEntityIndex.lengths[static_cast<std::size_t>(e)]);
            if (std::strncmp(fLine + fRun, kEntities[e], len) == 0) {
                fEntityIndex = e;
                SetRange(TRangeState::InEntity);
                return;
            }
        }
        ++fRun;  // a lone '&' is text
    }
}

// Reads up to and including "-->" or to the end of the line. In the latter case the range stays
// InComment and the next line carries on.
void THtmlHighlighter::CommentProc() {
    if (!ContinueRange(TtkTokenKind::Comment)) return;
    for (;;) {
        const char c = fLine[fRun];
        if (c == 0 || c == '\n' || c == '\r') return;
        ++fRun;
        // fRun is already past the '>', so the two dashes lie at fRun - 2 and fRun - 3, and the
        // test for 3 prevents reading before the line start. The dashes may belong to the opening
        // mark: in "<!-->" the '>' at index 4 finds them at 3 and 2 and closes the comment.
        if (c == '>' && fRun >= 3 && fLine[fRun - 2] == '-' && fLine[fRun - 3] == '-') {
            SetRange(TRangeState::NoRange);
            return;
        }
    }
}

}  // namespace hl
