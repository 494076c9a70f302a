/*
 * Cuts JavaScript text into tokens for colouring, one for every AdvanceToken call. Unless a block
 * comment is still open, Dispatch looks up the current byte in kDispatch, and the chosen rule sets
 * the token's kind and moves fRun past it. Words are looked up in one compile-time table joined
 * from three lists, each with its own kind. The scans for words, spaces, strings and comments are
 * given fEnd as their bound. fRange records only an open block comment; a string ends with its
 * line at the latest.
 */
#include "highlighters/jscript.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "highlighters/keyword_table.h"
#include "highlighters/rules.h"
#include "highlighters/scan.h"

namespace hl {

namespace {

using scan::IsHexDigit;
using scan::IsLineEnd;
using scan::SkipSpaceRun;
using scan::SkipToBreak;

using Kind = TJScriptHighlighter::Kind;
using Range = TJScriptHighlighter::Range;

// ---------------------------------------------------------------------------------------------
// Tables

// clang-format off
constexpr std::string_view kReservedWords[] = {
    "abstract", "boolean", "break", "byte", "callee", "case", "catch", "char", "class", "const",
    "constructor", "continue", "debugger", "default", "delete", "do", "double", "else", "enum",
    "export", "extends", "false", "final", "finally", "float", "for", "function", "goto", "if",
    "implements", "import", "in", "instanceof", "int", "interface", "long", "NaN", "native", "new",
    "null", "package", "private", "protected", "prototype", "public", "return", "short", "start",
    "static", "super", "switch", "synchronized", "this", "throw", "throws", "transient", "true",
    "try", "typeof", "var", "void", "while", "with",
};
// clang-format on

// Objects, properties, methods and constants of the browser scripting environment.
// clang-format off
constexpr std::string_view kBrowserNames[] = {
    "abs", "acos", "action", "alert", "align", "alinkColor", "All", "all", "Anchor", "anchor",
    "anchors", "appCodeName", "Applet", "applets", "appName", "appVersion", "Area", "Arguments",
    "arguments", "Array", "asin", "atan", "atan2", "back", "background", "bgColor", "big", "blink",
    "blur", "body", "bold", "Boolean", "border", "bottom", "Button", "call", "caller",
    "captureEvents", "ceil", "charAt", "charCodeAt", "Checkbox", "checked", "clear",
    "clearInterval", "clearTimeout", "click", "close", "closed", "color", "complete", "concat",
    "confirm", "cookie", "cos", "current", "Date", "defaultChecked", "defaultSelected",
    "defaultStatus", "defaultValue", "description", "display", "document", "domain", "E",
    "elements", "Embed", "embeds", "enabledPlugin", "encoding", "escape", "eval", "event", "exp",
    "fgColor", "filename", "FileUpload", "find", "fixed", "Float", "floor", "focus", "fontcolor",
    "fontsize", "Form", "form", "forms", "forward", "Frame", "frames", "fromCharCode", "Function",
    "getDate", "getDay", "getElementById", "getFullYear", "getHours", "getMilliseconds",
    "getMinutes", "getMonth", "getSeconds", "getTime", "getTimezoneOffset", "getUTCDate",
    "getUTCDay", "getUTCFullYear", "getUTCHours", "getUTCMilliseconds", "getUTCMinutes",
    "getUTCMonth", "getUTCSeconds", "getYear", "Global", "go", "handleEvent", "hash", "height",
    "Hidden", "History", "history", "home", "host", "hostname", "href", "hspace", "Image",
    "images", "index", "indexOf", "Infinity", "innerHeight", "innerWidth", "input", "isFinite",
    "isNaN", "italics", "java", "javaEnabled", "join", "lastIndexOf", "lastModified", "Layer",
    "layers", "left", "length", "Link", "link", "linkColor", "links", "LN10", "LN2", "Location",
    "location", "locationbar", "log", "LOG10E", "LOG2E", "logon", "lowsrc", "match", "Math", "max",
    "MAX_VALUE", "menubar", "method", "MimeType", "mimeTypes", "min", "MIN_VALUE", "moveBy",
    "moveTo", "name", "Navigator", "navigator", "NEGATIVE_INFINITY", "netscape", "next", "Null",
    "Number", "Object", "open", "opener", "Option", "options", "outerHeight", "outerWidth",
    "Packages", "pageX", "pageXOffset", "pageY", "pageYOffset", "parent", "parse", "parseFloat",
    "parseInt", "Password", "pathname", "personalbar", "PI", "platform", "Plugin", "plugins",
    "port", "POSITIVE_INFINITY", "pow", "previous", "print", "prompt", "protocol", "Radio",
    "random", "referrer", "refresh", "RegExp", "releaseEvents", "reload", "replace", "Reset",
    "reset", "resizeBy", "resizeTo", "reverse", "right", "round", "routeEvent", "screen", "scroll",
    "scrollbars", "scrollBy", "scrollTo", "search", "Select", "select", "selected",
    "selectedIndex", "self", "setDate", "setFullYear", "setHours", "setInterval",
    "setMilliseconds", "setMinutes", "setMonth", "setSeconds", "setTime", "setTimeout",
    "setUTCDate", "setUTCFullYear", "setUTCHours", "setUTCMilliseconds", "setUTCMinutes",
    "setUTCMonth", "setUTCSeconds", "setYear", "sin", "slice", "small", "sort", "split", "sqrt",
    "SQRT1_2", "SQRT2", "src", "status", "statusbar", "stop", "strike", "String", "style", "sub",
    "Submit", "submit", "substr", "substring", "suffixes", "sup", "tags", "taint", "taintEnabled",
    "tan", "target", "Text", "text", "Textarea", "title", "toGMTString", "toLocaleString",
    "toLowerCase", "toolbar", "top", "toSource", "toString", "toUpperCase", "toUTCString", "type",
    "Undefined", "undefined", "unescape", "untaint", "unwatch", "URL", "userAgent", "UTC", "value",
    "valueOf", "visibility", "vlinkColor", "vspace", "watch", "width", "Window", "window", "write",
    "writeln", "zIndex",
};
// clang-format on

// clang-format off
constexpr std::string_view kEventNames[] = {
    "onAbort", "onBlur", "onChange", "onClick", "onDblClick", "onError", "onFocus", "onKeyDown",
    "onKeyPress", "onKeyUp", "onLoad", "onMouseDown", "onMouseMove", "onMouseOut", "onMouseOver",
    "onMouseUp", "onReset", "onSelect", "onSubmit", "onUnload",
};
// clang-format on

constexpr std::size_t kWordCount =
    std::size(kReservedWords) + std::size(kBrowserNames) + std::size(kEventNames);

// Slots come from a word's length and its first, second and last bytes: "if" gives 105*7 + 102*31
// + 102*3 + 2*101 = 4405, and 4405 & 1023 is slot 309. The build fails when the lists do not add
// up to kWordCount, so a fourth list must be added to that sum as well. Candidates keep the order
// of the lists, so for a word entered twice Find returns the earlier kind.
constexpr auto kKeywordTable = kw::BuildKindedTable<kWordCount, Kind>({
    {kReservedWords, Kind::Key},
    {kBrowserNames, Kind::NonReservedKey},
    {kEventNames, Kind::Event},
});

// Returns the end of the word that p starts or continues; `begin` and `end` are the bounds of the
// line. The distance from the word's start is the length that must match a table entry exactly.
inline const unsigned char* SkipIdentifier(const unsigned char* p, const unsigned char* begin,
                                           const unsigned char* end) {
    return scan::SkipAlnumAnd<'_'>(p, begin, end);
}

// The values are stored in kDispatch, one for every possible byte, and the switch in Dispatch has
// a case for each of them. A new rule needs both an entry in the table and a case there.
enum Rule : std::uint8_t {
    rLineBreak,  // NUL, LF or CR
    rSpaceRun,
    rIdentifier,
    rNumber,
    rString,
    rSlash,
    rUnknown,
    rDot,
    rSymbol,  // and every other byte, which stands alone
    rOperator,
};

// Characters in no row and without a rule of their own, such as '<' and '=', stay with rSymbol, so
// "<=" comes out as two tokens while "*=" is one. '/' is handled by Dispatch, which must rule out
// a comment first.
constexpr rules::Operators kOperators = {
    {"&|+", rules::kDoubledOrAssign},
    {"-", rules::kMinusOrArrow},
    {"*%", rules::kAssign},
};

// Starts from the general word, number and space rules and then writes the special cases over
// them, so a later step wins wherever two of them touch the same byte.
constexpr std::array<Rule, 256> kDispatch = [] {
    auto t = scan::WordDispatch(rSymbol, rLineBreak, rSpaceRun, rIdentifier, rNumber);
    kOperators.Route(t, rSymbol, rOperator);
    scan::SetRules(t, {{"\"'", rString}, {"/", rSlash}, {"#$\\^`@", rUnknown}});
    // Bytes from 127 up become rUnknown whatever the steps above gave them, so they start neither
    // a word nor a symbol.
    for (int c = 127; c < 256; ++c) t[c] = rUnknown;
    scan::SetRules(t, {{".", rDot}});
    return t;
}();

// The two rows continue the basic kinds, which take the values 0 to 8: NonReservedKey is 9 and
// Event is 10. The order here has to follow the enum.
constexpr auto kKinds = BasicKindTable<Kind>(
    TTokenKindRow{Kind::NonReservedKey, "NonReservedKey", "Non-reserved Keyword"},
    TTokenKindRow{Kind::Event, "Event", "Event"});
static_assert(IsKindTable(kKinds));

constexpr const char* kSampleText =
    "// Syntax highlighting\r\n"
    "function printNumber()\r\n"
    "{\r\n"
    "  var number = 1234;\r\n"
    "  var x;\r\n"
    "  document.write(\"The number is \" + number);\r\n"
    "  for (var i = 0; i <= number; i++)\r\n"
    "  {\r\n"
    "    x++;\r\n"
    "    x--;\r\n"
    "    x += 1.0;\r\n"
    "  }\r\n"
    "  i += @; // illegal character\r\n"
    "}\r\n"
    "body.onLoad = printNumber;";

constexpr TLanguageInfo kLanguage{"TJScriptHighlighter", "JavaScript",
                                  "Javascript Files (*.js)|*.js", kKinds, kSampleText};

}  // namespace

// ---------------------------------------------------------------------------------------------

TJScriptHighlighter::TJScriptHighlighter() : TWithLineEnd(kLanguage) {}

// The flatten attribute asks the compiler to inline the calls made in this function where it can,
// Dispatch and its rules included, since this runs once per token. InComment is the only state to
// resume; with any other value the token is chosen by its first byte.
[[gnu::flatten]] void TJScriptHighlighter::AdvanceToken() {
    fTokenPos = fRun;
    if (fRange == static_cast<std::uint8_t>(Range::InComment)) {
        if (ContinueRange(Kind::Comment)) CommentBody();
        return;
    }
    Dispatch();
}

// Up to and including "*/" (the comment closes), or up to the end of the line.
void TJScriptHighlighter::CommentBody() {
    MoveToStop(scan::SkipBlockComment(reinterpret_cast<const unsigned char*>(fLine), fRun, fEnd));
}

void TJScriptHighlighter::Dispatch() {
    const auto [s, c, next] = ScanBytes();
    switch (kDispatch[c]) {
        case rLineBreak:
            LineBreakToken(c);
            return;
        case rSpaceRun:
            SetKind(Kind::Space);
            // The scan may start one byte further on, because kDispatch has already found the
            // current byte to be a space. Subtracting s turns the pointer back into the index that
            // fRun holds.
            fRun = static_cast<int>(SkipSpaceRun(s + fRun + 1, s, fEnd) - s);
            return;
        case rIdentifier:
            // Case decides the kind: "float" is listed as a reserved word, "Float" as a browser
            // name.
            KindedWordToken(SkipIdentifier(s + fRun, s, fEnd), kKeywordTable);
            return;
        case rNumber:
            NumberRule();
            return;
        case rString:
            StringRule();
            return;
        case rSlash:
            if (next == '*') {
                SetKind(Kind::Comment);
                // Stored before CommentBody runs, so that a comment still open at the end of the
                // line is resumed by the next AdvanceToken.
                fRange = static_cast<std::uint8_t>(Range::InComment);
                fRun += 2;
                CommentBody();
            } else if (next == '/') {
                SetKind(Kind::Comment);
                // With 0 in place of a quote character the scan has no stop besides the end of the
                // line, so quotes in the comment are passed over.
                fRun = static_cast<int>(SkipToBreak<0>(s + fRun + 2, s, fEnd) - s);
            } else {
                SymbolToken(rules::OrAssign(s + fRun));
            }
            return;
        case rUnknown:
            StrayToken(Kind::Unknown);
            return;
        case rDot:
            // Three dots make one token, two dots make two. The third byte is read only when the
            // second is a dot, so the read cannot go beyond the terminating NUL.
            SymbolToken(next == '.' && s[fRun + 2] == '.' ? 3 : 1);
            return;
        case rSymbol:
            SymbolToken(1);
            return;
        case rOperator:
            SymbolToken(kOperators.Length(s + fRun));
            return;
    }
}

// Takes the first digit unseen, since Dispatch has checked it, and then extends the token byte by
// byte until one does not fit. Returning from the loop leaves fRun on that byte, where the next
// token starts.
void TJScriptHighlighter::NumberRule() {
    const auto* s = reinterpret_cast<const unsigned char*>(fLine);
    TakeToken(Kind::Number, 1);
    bool hex = false;
    for (;;) {
        const unsigned char c = s[fRun];
        if (c == '.') {
            // Two dots end the number before the first of them: "1..9" starts with the token "1",
            // whereas "1.9" is a single token.
            if (s[fRun + 1] == '.') return;
        } else if (c >= '0' && c <= '9') {
        } else if (c == 'x' || c == 'X') {
            // An 'x' counts only once, directly after a leading '0' and before a hex digit. "0x1F"
            // is therefore one token, but "10x1" stops after "10" and "0xg" after "0".
            if (hex || fRun != fTokenPos + 1 || s[fTokenPos] != '0' || !IsHexDigit(s[fRun + 1]))
                return;
            hex = true;
        } else if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) {
            // The letters A to F are digits only after the hex prefix; in "12ab" the number ends
            // after "12".
            if (!hex) return;
        } else {
            return;
        }
        ++fRun;
    }
}

void TJScriptHighlighter::StringRule() {
    const auto* s = reinterpret_cast<const unsigned char*>(fLine);
    SetKind(Kind::String);
    const unsigned char quote = s[fRun];
    // Three quotes in a row are passed together; otherwise only the opening one is, so that ""
    // closes at its second quote. The test for the third runs only if the second matched, which
    // keeps it within the line.
    fRun += s[fRun + 1] == quote && s[fRun + 2] == quote ? 3 : 1;
    for (;;) {
        // The stop character is a template argument, so the quote known only at run time has to
        // choose between two instances. Two are enough, because kDispatch sends just these two
        // characters to this rule.
        fRun = static_cast<int>((quote == '"' ? SkipToBreak<'"'>(s + fRun, s, fEnd)
                                              : SkipToBreak<'\''>(s + fRun, s, fEnd)) -
                                s);
        const unsigned char c = s[fRun];
        if (IsLineEnd(c)) {
            if (c != 0) ++fRun;
            return;
        }
        ++fRun;
        // fRun has just passed a quote, so fRun - 2 is the byte before that quote. It never lies
        // before the token, because the opening quote was skipped ahead of the loop.
        if (s[fRun - 2] != '\\') return;
    }
}

}  // namespace hl
