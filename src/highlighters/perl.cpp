/*
 * Splits Perl source into tokens, one for each AdvanceToken call, by looking up the current byte
 * in a dispatch table. Simple cases are finished on the spot, while words and variables, numbers
 * and dots, and double-quoted strings go to their own methods. Words are collected with their
 * leading sign and looked up in one table that yields the token kind, so "$ARGV" and "print" take
 * the same path. No method here keeps a range, so each token is judged from the bytes around it
 * alone.
 */
#include "highlighters/perl.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "highlighters/keyword_table.h"
#include "highlighters/rules.h"
#include "highlighters/scan.h"

namespace hl {

namespace {

using scan::IsLineEnd;
using scan::SkipSpaceRun;
using scan::SkipToBreak;

using Kind = TPerlHighlighter::Kind;

// ---------------------------------------------------------------------------------------------
// Tables

// Reserved words and built-in functions.
// clang-format off
constexpr std::string_view kKeys[] = {
    "abs", "accept", "alarm", "atan2", "bind", "binmode", "bless", "caller", "chdir", "chmod",
    "chomp", "chop", "chown", "chr", "chroot", "close", "closedir", "connect", "cos", "crypt",
    "dbmclose", "dbmopen", "defined", "delete", "die", "do", "dump", "each", "else", "elsif",
    "endgrent", "endhostent", "endnetent", "endprotoent", "endpwent", "endservent", "eof", "eval",
    "exec", "exists", "exit", "exp", "fcntl", "fileno", "flock", "for", "foreach", "fork",
    "format", "formline", "getc", "getgrent", "getgrgid", "getgrnam", "gethostbyaddr",
    "gethostbyname", "gethostent", "getlogin", "getnetbyaddr", "getnetbyname", "getnetent",
    "getpeername", "getpgrp", "getppid", "getpriority", "getprotobyname", "getprotobynumber",
    "getprotoent", "getpwent", "getpwnam", "getpwuid", "getservbyname", "getservbyport",
    "getservent", "getsockname", "getsockopt", "glob", "gmtime", "goto", "grep", "hex", "if",
    "import", "index", "int", "ioctl", "join", "keys", "kill", "last", "lc", "lcfirst", "length",
    "link", "listen", "local", "localtime", "log", "lstat", "m", "map", "mkdir", "msgctl",
    "msgget", "msgrcv", "msgsnd", "my", "next", "no", "oct", "open", "opendir", "ord", "pack",
    "package", "pipe", "pop", "pos", "print", "push", "q", "qq", "quotemeta", "qw", "qx", "rand",
    "read", "readdir", "readlink", "recv", "redo", "ref", "rename", "require", "reset", "return",
    "reverse", "rewinddir", "rindex", "rmdir", "scalar", "seek", "seekdir", "select", "semctl",
    "semget", "semop", "send", "setgrent", "sethostent", "setnetent", "setpgrp", "setpriority",
    "setprotoent", "setpwent", "setservent", "setsockopt", "shift", "shmctl", "shmget", "shmread",
    "shmwrite", "shutdown", "sin", "sleep", "socket", "socketpair", "sort", "splice", "split",
    "sprintf", "sqrt", "srand", "stat", "study", "sub", "substr", "symlink", "syscall", "sysread",
    "system", "syswrite", "tell", "telldir", "tie", "time", "times", "tr", "truncate", "uc",
    "ucfirst", "umask", "undef", "unless", "unlink", "unpack", "unshift", "untie", "use", "utime",
    "values", "vec", "wait", "waitpid", "wantarray", "warn", "while", "write",
};
// clang-format on

// clang-format off
constexpr std::string_view kWordOperators[] = {
    "and", "cmp", "eq", "ge", "gt", "le", "lt", "ne", "not", "or", "xor",
};
// clang-format on

// clang-format off
constexpr std::string_view kPragmas[] = {
    "constant", "diagnostics", "integer", "less", "locale", "sigtrap", "strict", "subs", "vars",
};
// clang-format on

// clang-format off
constexpr std::string_view kSpecialVariables[] = {
    "$ACCUMULATOR", "$ARG", "$ARGV", "$BASETIME", "$CHILD_ERROR", "$DEBUGGING",
    "$EFFECTIVE_GROUP_ID", "$EFFECTIVE_USER_ID", "$EGID", "$ENV", "$ERRNO", "$EUID", "$EVAL_ERROR",
    "$EXECUTABLE_NAME", "$FORMAT_FORMFEED", "$FORMAT_LINES_LEFT", "$FORMAT_LINES_PER_PAGE",
    "$FORMAT_LINE_BREAK_CHARACTERS", "$FORMAT_NAME", "$FORMAT_PAGE_NUMBER", "$FORMAT_TOP_NAME",
    "$GID", "$INPLACE_EDIT", "$INPUT_LINE_NUMBER", "$INPUT_RECORD_SEPARATOR", "$LAST_PAREN_MATCH",
    "$LIST_SEPARATOR", "$MATCH", "$MULTILINE_MATCHING", "$NR", "$OFMT", "$ORS", "$OS_ERROR",
    "$OUTPUT_AUTOFLUSH", "$OUTPUT_FIELD_SEPARATOR", "$PERLDB", "$PERL_VERSION", "$PID",
    "$POSTMATCH", "$PREMATCH", "$PROCESS_ID", "$PROGRAM_NAME", "$REAL_GROUP_ID", "$REAL_USER_ID",
    "$RS", "$SIG", "$SUBSCRIPT_SEPARATOR", "$SUBSEP", "$SYSTEM_FD_MAX", "$UID", "$WARNING", "%INC",
    "@ARGV", "@INC",
};
// clang-format on

inline const unsigned char* SkipWordRun(const unsigned char* p, const unsigned char* begin,
                                        const unsigned char* end) {
    // The signs belong to the run, so a variable arrives at the keyword lookup complete with its
    // '$', '%' or '@', the form in which the special variables are listed.
    return scan::SkipAlnumAnd<'_', '$', '%', '@'>(p, begin, end);
}

// Text of a double-quoted string up to a quote, a backslash or the end of the line.
inline const unsigned char* SkipQuotedText(const unsigned char* p, const unsigned char* begin,
                                           const unsigned char* end) {
    return SkipToBreak<'"', '\\'>(p, begin, end);
}

// Bytes that make "$" plus that byte a special variable of its own.
constexpr std::array<bool, 256> kPunctuationVariable = [] {
    // The table is consulted only for the byte after a '$'. Letters are missing because they start
    // an ordinary name, and '^' is missing because WordOrVariable has to look one byte further.
    std::array<bool, 256> t{};
    for (char c : std::string_view("!\"#$%&'()*+-./:;<=>?@[\\]_`|~"))
        t[static_cast<unsigned char>(c)] = true;
    // Digits are included for the match variables such as "$1".
    for (int c = '0'; c <= '9'; ++c) t[c] = true;
    return t;
}();

// Hex digits already contain 'e', so "1.5e3" and "0x1F" both pass through this one table without
// separate modes.
constexpr scan::ByteTable kNumberChar = scan::HexDigitsAnd("-.X_x");

constexpr bool IsLetterOrUnderscore(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The table size is derived from the four lists, so a word can be added to one of them without
// correcting a count.
constexpr std::size_t kWordCount = std::size(kKeys) + std::size(kWordOperators) +
                                   std::size(kPragmas) + std::size(kSpecialVariables);

// Each list gives its words their kind, so moving a word to another list is enough to change how
// it is coloured.
constexpr auto kKeywordTable = kw::BuildKindedTable<kWordCount, Kind>({
    {kKeys, Kind::Key},
    {kWordOperators, Kind::Operator},
    {kPragmas, Kind::Pragma},
    {kSpecialVariables, Kind::Variable},
});

enum Rule : std::uint8_t {
    rLineBreak,  // NUL, LF or CR
    rSpaceRun,
    rWord,
    rNumberOrDot,
    rComment,
    rDoubleQuote,
    rSingleQuote,
    rLess,    // "<=>" besides its operator forms
    rSymbol,  // stands alone
    rOperator,
    rStray,
};

// '%' and '.' are absent because their meaning depends on what follows; WordOrVariable and
// NumberOrDot build "%=", ".=" and ".." themselves.
constexpr rules::Operators kOperators = {
    {"(),;?[\\]{}~", rules::kAlone},
    {"/^", rules::kAssign},
    {"!", rules::kAssign | rules::kTilde},
    {"=", rules::kAssign | rules::kArrow | rules::kTilde},
    {":", rules::kDoubled},
    {"+", rules::kDoubledOrAssign},
    {"-", rules::kMinusOrArrow},
    {"&*<>|", rules::kDoubledAndAssign},
};

// The order matters for '<', which is an operator above and gets its own rule afterwards; with the
// two steps swapped, "<=>" would lose its special case.
constexpr std::array<Rule, 256> kDispatch = [] {
    // Bytes that no later step claims keep this default and come out as Invalid.
    auto t = scan::BasicDispatch(rStray, rLineBreak, rSpaceRun);
    kOperators.Route(t, rSymbol, rOperator);
    scan::SetRules(t, {{scan::kLetters, rWord},
                       {"$%@_", rWord},
                       {scan::kDigits, rNumberOrDot},
                       {".", rNumberOrDot},
                       {"#", rComment},
                       {"\"", rDoubleQuote},
                       {"'", rSingleQuote},
                       {"<", rLess}});
    return t;
}();

constexpr TTokenKindRow kKinds[] = {
    {Kind::Comment, "Comment", "Comment", {.Style = fsItalic}},
    {Kind::Identifier, "Identifier", "Identifier"},
    {Kind::Key, "Key", "Reserved Word", {.Style = fsBold}},
    {Kind::EndOfLine, "EndOfLine"},
    {Kind::Number, "Number", "Number"},
    {Kind::Operator, "Operator", "Operator"},
    {Kind::Pragma, "Pragma", "Pragma", {.Style = fsBold}},
    {Kind::Space, "Space", "Space", {.Foreground = clWindow}},
    {Kind::String, "String", "String"},
    {Kind::Symbol, "Symbol", "Symbol"},
    {Kind::Invalid, "Invalid", "Illegal Char"},
    {Kind::Variable, "Variable", "Variable", {.Style = fsBold}},
};
static_assert(IsKindTable(kKinds));

constexpr const char* kSampleText =
    "#!/bin/perl\r\n"
    "require \"cgi-lib.pl\";\r\n"
    "use strict;\r\n"
    "use sigtrap;\r\n"
    "my $number = 1234;\r\n"
    "my @list = (1.5e3, 0x1F, 'text');\r\n"
    "if ($number eq $ARGV[0]) {\r\n"
    "  print \"The number is $number\\n\";\r\n"
    "}";

constexpr TLanguageInfo kLanguage{"TPerlHighlighter",
                                  "Perl",
                                  "Perl Files (*.pl;*.pm;*.cgi)|*.pl;*.pm;*.cgi",
                                  kKinds,
                                  kSampleText,
                                  IdentifierChars("$%@")};

}  // namespace

// ---------------------------------------------------------------------------------------------

TPerlHighlighter::TPerlHighlighter() : TWithLineEnd(kLanguage) {}

// The flatten attribute asks the compiler to inline the calls made in this body, which is run for
// every token.
[[gnu::flatten]] void TPerlHighlighter::AdvanceToken() {
    fTokenPos = fRun;
    const auto [s, c, next] = ScanBytes();
    // Symbols: the longest listed form wins.
    switch (kDispatch[c]) {
        case rLineBreak:
            LineBreakToken(c);
            return;
        case rSpaceRun:
            SetKind(Kind::Space);
            // Most blanks stand alone; only indentation needs the run scan.
            if (next > 32 || next == 0 || next == 10 || next == 13)
                ++fRun;
            else
                fRun = static_cast<int>(SkipSpaceRun(s + fRun + 2, s, fEnd) - s);
            return;
        case rWord:
            WordOrVariable();
            return;
        case rNumberOrDot:
            NumberOrDot();
            return;
        case rComment:
            SetKind(Kind::Comment);
            // No extra stop byte is given, so the comment runs to the end of the line and leaves
            // the break for the next token.
            fRun = static_cast<int>(SkipToBreak<0>(s + fRun + 1, s, fEnd) - s);
            return;
        case rDoubleQuote:
            DoubleQuoted();
            return;
        case rSingleQuote:
            SetKind(Kind::String);
            fRun = static_cast<int>(SkipToBreak<'\''>(s + fRun + 1, s, fEnd) - s);
            // The scan also stops at the end of the line, where there is no quote to take and the
            // break must remain.
            if (s[fRun] == '\'') ++fRun;
            return;
        case rLess:
            // The third byte is read only once the second is known to be '=', so the read stays
            // inside the line. Without this test "<=>" would split into "<=" and ">".
            SymbolToken(next == '=' && s[fRun + 2] == '>' ? 3 : kOperators.Length(s + fRun));
            return;
        case rSymbol:
            SymbolToken(1);
            return;
        case rOperator:
            SymbolToken(kOperators.Length(s + fRun));
            return;
        case rStray:
            StrayToken(Kind::Invalid);
            return;
    }
}

void TPerlHighlighter::WordOrVariable() {
    const auto* s = reinterpret_cast<const unsigned char*>(fLine);
    const unsigned char c = s[fRun];
    const unsigned char next = s[fRun + 1];
    // Punctuation variables are settled before the general word scan, which would stop at the
    // punctuation and leave the '$' on its own.
    if (c == '$') {
        if (kPunctuationVariable[next]) {  // $_, $0, $! ...
            TakeToken(Kind::Variable, 2);
            return;
        }
        if (next == '^') {
            // The byte after '$' is '^' here, so this read reaches the terminating NUL at the
            // furthest. "$^W" becomes one token of three bytes.
            const unsigned char third = s[fRun + 2];
            if (third != 0 && std::string_view("ADFILPTWX").find(static_cast<char>(third)) !=
                                  std::string_view::npos) {
                TakeToken(Kind::Variable, 3);
                return;
            }
            // With nothing after it on the line, "$^" is a variable of its own.
            if (IsLineEnd(third)) {
                TakeToken(Kind::Variable, 2);
                return;
            }
        }
    } else if (c == '%' || c == 'x') {
        if (IsLineEnd(next)) {
            SymbolToken(1);
            return;
        }
        if (next == '=') {
            SymbolToken(2);
            return;
        }
    }
    // The whole run is looked up, and it ends at a bracket: "$ARGV[0]" supplies "$ARGV", which is
    // in the table.
    KindedWordToken(SkipWordRun(s + fRun, s, fEnd), kKeywordTable);
}

void TPerlHighlighter::NumberOrDot() {
    const auto* s = reinterpret_cast<const unsigned char*>(fLine);
    const unsigned char c = s[fRun];
    const unsigned char next = s[fRun + 1];
    if (c == '.') {
        if (next == '.') {
            // The longest form is tried first, so "..." is not cut into ".." and ".".
            SymbolToken(s[fRun + 2] == '.' ? 3 : 2);
            return;
        }
        if (next == '=') {
            SymbolToken(2);
            return;
        }
        // Hex digits include letters, so without this test the start of ".abs" would be read as
        // the number ".ab". A point before a digit, as in ".5", goes on to the number scan.
        if (IsLetterOrUnderscore(next)) {
            SymbolToken(1);
            return;
        }
    }
    TakeToken(Kind::Number, 1);
    // NUL is not a number byte, so the loop ends with the line at the latest.
    for (unsigned char d; kNumberChar[d = s[fRun]]; ++fRun) {
        if (d == '-' && s[fRun + 1] != 'e' && s[fRun + 1] != 'E') return;
        // "1..5" stops after the "1" and leaves ".." to be read as the range operator.
        if (d == '.' && s[fRun + 1] == '.') return;
    }
}

// A backslash protects a double quote when it ends an odd run of backslashes.
void TPerlHighlighter::DoubleQuoted() {
    const auto* s = reinterpret_cast<const unsigned char*>(fLine);
    SetKind(Kind::String);
    if (s[fRun + 1] == '"' && s[fRun + 2] == '"') fRun += 2;
    for (;;) {
        const unsigned char c = s[fRun];
        if (IsLineEnd(c)) break;
        // In "a\"b" the backslash run has length one, so the quote is stepped over and the string
        // takes six bytes. In "a\\" the run has length two, so the quote after it closes the
        // string at five bytes.
        if (c == '\\' && s[fRun + 1] == '"' && rules::IsEscaped(s, fRun + 1)) ++fRun;
        // Steps over the opening quote on the first pass and over a backslash later.
        // SkipQuotedText stops at both, so without this step the loop would not advance.
        ++fRun;
        fRun = static_cast<int>(SkipQuotedText(s + fRun, s, fEnd) - s);
        if (s[fRun] == '"') break;
    }
    if (s[fRun] != 0) ++fRun;
}

}  // namespace hl
