#include "platform/highlighter_bridge.h"

#include <Qsci/qsciscintilla.h>

#include <QTimer>
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/codepage.h"
#include "platform/editor_control.h"
#include "platform/scintilla_view.h"

namespace platform {

namespace {

// A line this long is styled only as far as the view may show it.
constexpr int kLongLine = 1 << 20;
// Styled beyond what is estimated to be shown, and scanned beyond that.
constexpr int kShownMargin = 1 << 16;
constexpr int kScanMargin = 1 << 12;
// A very long line is styled at most this much per request; the rest follows
// in later turns of the event loop, so the window keeps answering.
constexpr int kStylePiece = 1 << 20;
// Resume points of a very long line: one about every kResumeStep bytes, each
// checked over at least kResumeProbe bytes.
constexpr int kResumeStep = 1 << 15;
constexpr int kResumeProbe = 1 << 10;

// Scintilla keeps styles 32..39 for itself (default, line numbers, braces, ...).
constexpr int kReservedFirst = 32;
constexpr int kReservedCount = 8;

int StyleForIndex(int index) {
    int style = index + 1;  // 0 is text without an attribute
    if (style >= kReservedFirst) style += kReservedCount;
    return style;
}

// Windows' default system colours, by index (COLOR_SCROLLBAR .. COLOR_INFOBK).
constexpr QRgb kSystemColours[] = {
    qRgb(200, 200, 200), qRgb(0, 0, 0),       qRgb(153, 180, 209), qRgb(191, 205, 219),
    qRgb(240, 240, 240), qRgb(255, 255, 255), qRgb(100, 100, 100), qRgb(0, 0, 0),
    qRgb(0, 0, 0),       qRgb(0, 0, 0),       qRgb(180, 180, 180), qRgb(244, 247, 252),
    qRgb(171, 171, 171), qRgb(0, 120, 215),   qRgb(255, 255, 255), qRgb(240, 240, 240),
    qRgb(160, 160, 160), qRgb(109, 109, 109), qRgb(0, 0, 0),       qRgb(0, 0, 0),
    qRgb(255, 255, 255), qRgb(105, 105, 105), qRgb(227, 227, 227), qRgb(0, 0, 0),
    qRgb(255, 255, 225),
};

}  // namespace

QColor ScreenColor(hl::TColor colour) {
    if (colour == hl::clNone) return {};
    if (hl::IsSystemColor(colour)) {
        const unsigned index = colour & 0xFF;
        if (index < std::size(kSystemColours)) return QColor(kSystemColours[index]);
        return QColor(Qt::black);
    }
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

HighlighterLexer::HighlighterLexer(EditorControl* editor, hl::TCustomHighlighter* highlighter)
    : QsciLexerCustom(editor),
      editor_(editor ? &ScintillaOf(*editor) : nullptr),
      highlighter_(highlighter) {
    for (int i = 0; i < highlighter_->AttributeCount(); ++i)
        attributes_.push_back(highlighter_->AttributeAt(i));
    const hl::TCharSet word = highlighter_->WordCharacters();
    for (unsigned c = 1; c < 128; ++c)
        if (word.Contains(static_cast<unsigned char>(c)))
            wordChars_.push_back(static_cast<char>(c));
    highlighter_->AddChangeListener({&HighlighterLexer::OnHighlighterChange, this});
}

HighlighterLexer::~HighlighterLexer() {
    Detach();
}

void HighlighterLexer::Detach() {
    if (!highlighter_) return;
    highlighter_->RemoveChangeListener({&HighlighterLexer::OnHighlighterChange, this});
    highlighter_ = nullptr;
}

const char* HighlighterLexer::language() const {
    return "Quillpad";
}

QString HighlighterLexer::description(int style) const {
    if (style == 0) return QStringLiteral("Text");
    for (std::size_t i = 0; i < attributes_.size(); ++i)
        if (StyleForIndex(static_cast<int>(i)) == style)
            return QString::fromStdString(attributes_[i]->Name());
    return {};
}

const char* HighlighterLexer::wordCharacters() const {
    return wordChars_.c_str();
}

int HighlighterLexer::StyleOf(const hl::THighlighterAttributes* attribute) const {
    if (!attribute) return 0;
    for (std::size_t i = 0; i < attributes_.size(); ++i)
        if (attributes_[i] == attribute) return StyleForIndex(static_cast<int>(i));
    return 0;
}

int HighlighterLexer::CachedStyle(int kind, const hl::THighlighterAttributes* attribute) {
    if (kind >= 0 && kind < static_cast<int>(kindStyles_.size())) {
        KindStyle& slot = kindStyles_[static_cast<std::size_t>(kind)];
        if (slot.style >= 0 && slot.attribute == attribute) return slot.style;
        slot.attribute = attribute;
        slot.style = StyleOf(attribute);
        return slot.style;
    }
    return StyleOf(attribute);
}

// ---- Look -----------------------------------------------------------------

QColor HighlighterLexer::defaultColor(int style) const {
    if (highlighter_) {
        for (std::size_t i = 0; i < attributes_.size(); ++i)
            if (StyleForIndex(static_cast<int>(i)) == style) {
                const QColor c = ScreenColor(attributes_[i]->Foreground());
                if (c.isValid()) return c;
            }
    }
    return QColor(Qt::black);
}

QColor HighlighterLexer::defaultPaper(int style) const {
    QColor line = editor_ ? editor_->owner()->background() : QColor(Qt::white);
    if (highlighter_) {
        if (auto* space = highlighter_->RoleAttribute(hl::roleWhitespace)) {
            const QColor c = ScreenColor(space->Background());
            if (c.isValid()) line = c;
        }
        for (std::size_t i = 0; i < attributes_.size(); ++i)
            if (StyleForIndex(static_cast<int>(i)) == style) {
                const QColor c = ScreenColor(attributes_[i]->Background());
                if (c.isValid()) return c;
            }
    }
    return line;
}

QFont HighlighterLexer::defaultFont(int style) const {
    QFont font;
    if (editor_) {
        font.setFamily(editor_->owner()->editorFontFamily());
        if (editor_->owner()->editorFontSize() > 0)
            font.setPointSizeF(editor_->owner()->editorFontSize());
    }
    if (highlighter_) {
        for (std::size_t i = 0; i < attributes_.size(); ++i)
            if (StyleForIndex(static_cast<int>(i)) == style) {
                const hl::TFontStyles s = attributes_[i]->Style();
                font.setBold(s & hl::fsBold);
                font.setItalic(s & hl::fsItalic);
                font.setUnderline(s & hl::fsUnderline);
                font.setStrikeOut(s & hl::fsStrikeOut);
            }
    }
    return font;
}

bool HighlighterLexer::defaultEolFill(int) const {
    return false;
}

void HighlighterLexer::ApplyStyles() {
    if (!highlighter_) return;
    setDefaultPaper(defaultPaper(0));
    setDefaultColor(defaultColor(0));
    setDefaultFont(defaultFont(0));
    const int last = StyleForIndex(static_cast<int>(attributes_.size()));
    for (int style = 0; style < last; ++style) {
        if (style >= kReservedFirst && style < kReservedFirst + kReservedCount) continue;
        setColor(defaultColor(style), style);
        setPaper(defaultPaper(style), style);
        setFont(defaultFont(style), style);
    }
    if (editor_) {
        // The area right of the text and below the last line.
        editor_->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK,
                               QsciScintillaBase::STYLE_DEFAULT, defaultPaper(0));
        editor_->viewport()->update();
    }
}

void HighlighterLexer::InvalidateAll() {
    if (!editor_) return;
    kindStyles_.fill({});
    resumeLine_ = -1;
    resumePoints_.clear();
    editor_->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, 0L, 0L);
    editor_->viewport()->update();
}

void HighlighterLexer::OnHighlighterChange(void* receiver, hl::TPersistent* sender) {
    auto* self = static_cast<HighlighterLexer*>(receiver);
    self->ApplyStyles();
    // Styles are stored per character, so anything but a pure look change (an attribute as
    // sender) needs the text styled again; Scintilla does that lazily for what is shown.
    if (hl::IsRescanNotification(sender) || sender == nullptr) self->InvalidateAll();
}

// ---- Scanning ---------------------------------------------------------------

namespace {

// The length of the run of ASCII bytes at `p`, a word at a time.
int AsciiRun(const char* p, int n) {
    int i = 0;
    for (std::uint64_t word; i + 8 <= n; i += 8) {
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080u) break;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
}

}  // namespace

void HighlighterLexer::PrepareLine(const char* bytes, int length) {
    // One 1252 byte per character, so that token columns count characters;
    // ASCII is copied, the rest converted piece by piece.
    char* line = line_.Reserve(static_cast<std::size_t>(length) + 1);
    anchors_.assign(1, {0, 0});
    anchorAt_ = 0;
    int in = 0;
    int out = 0;
    while (in < length) {
        const int ascii = AsciiRun(bytes + in, length - in);
        std::memcpy(line + out, bytes + in, static_cast<std::size_t>(ascii));
        in += ascii;
        out += ascii;
        int end = in;
        while (end < length && static_cast<unsigned char>(bytes[end]) >= 0x80) ++end;
        if (end == in) continue;
        // Continuation bytes are never ASCII, so a piece holds whole characters.
        const auto size = static_cast<std::size_t>(end - in);
        int* offsets = pieceOffsets_.Reserve(size + 1);
        const int columns =
            static_cast<int>(Utf8ToCp1252(bytes + in, size, line + out, '?', offsets));
        for (int k = 0; k < columns; ++k)
            if (offsets[k + 1] - offsets[k] != 1)
                anchors_.push_back({out + k + 1, in + offsets[k + 1]});
        in = end;
        out += columns;
    }
    line[out] = '\0';
    lineColumns_ = out;
    lineIsAscii_ = anchors_.size() == 1;
}

int HighlighterLexer::ByteOf(int column) {
    if (lineIsAscii_) return column;
    if (anchors_[anchorAt_].column > column)
        anchorAt_ = static_cast<std::size_t>(
            std::upper_bound(anchors_.begin(), anchors_.end(), column,
                             [](int c, const Anchor& a) { return c < a.column; }) -
            anchors_.begin() - 1);
    while (anchorAt_ + 1 < anchors_.size() && anchors_[anchorAt_ + 1].column <= column) ++anchorAt_;
    const Anchor& a = anchors_[anchorAt_];
    return a.byte + (column - a.column);
}

void HighlighterLexer::TokenBytes(int* from, int* to) {
    const int start = std::clamp(highlighter_->TokenStart(), 0, lineColumns_);
    const int end = std::clamp(highlighter_->ScanPosition(), start, lineColumns_);
    *from = ByteOf(start);
    *to = ByteOf(end);
}

void HighlighterLexer::RestoreRangeBefore(int line) {
    if (line <= 0) {
        highlighter_->ClearRange();
    } else {
        const long stored = editor_->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE,
                                                   static_cast<unsigned long>(line - 1));
        highlighter_->RestoreRange(static_cast<std::uintptr_t>(static_cast<unsigned long>(stored)));
    }
}

std::uintptr_t HighlighterLexer::ScanLine(int line, int lineStart, int lineEnd, bool wantStyles,
                                          int stylesEnd, int scanFrom) {
    const bool longLine = lineEnd - lineStart > kLongLine;
    // A line styled only in part is scanned a little beyond that part: the
    // tokens up to it come out as in the whole line unless one is longer.
    if (stylesEnd < lineEnd) lineEnd = std::min(lineEnd, stylesEnd + kScanMargin);
    const int scanStart = lineStart + scanFrom;
    const int length = lineEnd - scanStart;
    const char* bytes = length > 0
                            ? reinterpret_cast<const char*>(editor_->SendScintilla(
                                  QsciScintillaBase::SCI_GETRANGEPOINTER,
                                  static_cast<unsigned long>(scanStart), static_cast<long>(length)))
                            : "";
    PrepareLine(bytes, length);
    highlighter_->StartLine(line_.data(), line);
    if (!wantStyles) {
        highlighter_->SkipToLineEnd();
        return highlighter_->SaveRange();
    }
    const std::size_t base = styles_.size();
    styles_.resize(base + static_cast<std::size_t>(length), 0);
    char* out = styles_.data() + base;
    const int stop = std::min(stylesEnd, lineEnd) - scanStart;
    std::vector<ResumePoint> found;
    int nextResume = longLine ? kResumeStep : INT_MAX;
    int nextProbe = INT_MAX;
    while (!highlighter_->LineEnded()) {
        int from, to;
        TokenBytes(&from, &to);
        const int style = CachedStyle(highlighter_->TokenKindOf(), highlighter_->TokenAttribute());
        if (style != 0) std::memset(out + from, style, static_cast<std::size_t>(to - from));
        if (to >= stop) break;
        if (to >= nextProbe) {
            found.back().probe = scanFrom + to;
            found.back().probeRange = highlighter_->SaveRange();
            nextProbe = INT_MAX;
        }
        // A blank or control byte could pass for the line start to a rule
        // that looks back for one ('#' directives): never resume there.
        const bool roomToProbe = to + kResumeProbe < stop;
        if (to >= nextResume && nextProbe == INT_MAX && roomToProbe &&
            static_cast<unsigned char>(bytes[to]) > ' ') {
            found.push_back({scanFrom + to, highlighter_->SaveRange()});
            nextProbe = to + kResumeProbe;
            nextResume = to + kResumeStep;
        }
        highlighter_->AdvanceToken();
    }
    styles_.resize(base + static_cast<std::size_t>(stop));
    const std::uintptr_t range = highlighter_->SaveRange();
    if (!found.empty()) {
        KeepResumePoints(line, lineStart, lineEnd - lineStart, found, base, scanFrom);
        highlighter_->RestoreRange(range);
    }
    return range;
}

void HighlighterLexer::KeepResumePoints(int line, int lineStart, int scanEnd,
                                        const std::vector<ResumePoint>& found,
                                        std::size_t stylesBase, int stylesFrom) {
    ResumePointsOf(line, lineStart);
    while (!resumePoints_.empty() && resumePoints_.back().offset >= found.front().offset)
        resumePoints_.pop_back();
    for (const ResumePoint& point : found) {
        if (point.probe < 0) break;
        // Scan from the point as a new start would, and compare with the
        // scan from before it: every style byte up to the probe, a token
        // boundary at the probe, and the range there.
        const int length = std::min(point.probe + kScanMargin, scanEnd) - point.offset;
        const char* bytes = reinterpret_cast<const char*>(editor_->SendScintilla(
            QsciScintillaBase::SCI_GETRANGEPOINTER,
            static_cast<unsigned long>(lineStart + point.offset), static_cast<long>(length)));
        PrepareLine(bytes, length);
        highlighter_->RestoreRange(point.range);
        highlighter_->StartLine(line_.data(), line);
        const char* expected = styles_.data() + stylesBase + (point.offset - stylesFrom);
        const int probe = point.probe - point.offset;
        bool same = true;
        int to = 0;
        while (same && to < probe && !highlighter_->LineEnded()) {
            int from;
            TokenBytes(&from, &to);
            const char style = static_cast<char>(
                CachedStyle(highlighter_->TokenKindOf(), highlighter_->TokenAttribute()));
            for (int i = from; same && i < std::min(to, probe); ++i) same = expected[i] == style;
            if (to < probe) highlighter_->AdvanceToken();
        }
        if (!same || to != probe || highlighter_->SaveRange() != point.probeRange) break;
        resumePoints_.push_back({point.offset, point.range});
    }
}

void HighlighterLexer::ResumePointsOf(int line, int lineStart) {
    const long document = editor_->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER);
    if (line == resumeLine_ && lineStart == resumeLineStart_ && document == resumeDocument_) return;
    resumePoints_.clear();
    resumeLine_ = line;
    resumeLineStart_ = lineStart;
    resumeDocument_ = document;
}

const HighlighterLexer::ResumePoint* HighlighterLexer::ResumePointBefore(int line, int lineStart) {
    ResumePointsOf(line, lineStart);
    // Scintilla takes the end of styling back to every edit, so the points
    // before it, with room for a token's look ahead, still hold.
    const long known =
        editor_->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) - lineStart - kScanMargin;
    while (!resumePoints_.empty() && resumePoints_.back().offset > known) resumePoints_.pop_back();
    return resumePoints_.empty() ? nullptr : &resumePoints_.back();
}

void HighlighterLexer::styleText(int start, int end) {
    if (!editor_ || !highlighter_ || end <= start) return;
    using S = QsciScintillaBase;
    const int firstLine = static_cast<int>(editor_->SendScintilla(S::SCI_LINEFROMPOSITION, start));
    const int lastLine = static_cast<int>(editor_->SendScintilla(S::SCI_LINEFROMPOSITION, end));
    const int lineCount = static_cast<int>(editor_->SendScintilla(S::SCI_GETLINECOUNT));
    const int docLength = static_cast<int>(editor_->SendScintilla(S::SCI_GETLENGTH));
    int from = static_cast<int>(editor_->SendScintilla(S::SCI_POSITIONFROMLINE, firstLine));

    styles_.clear();
    if (!highlighter_->Enabled()) {
        styles_.assign(static_cast<std::size_t>(end - from), 0);
    } else {
        const int styledBefore = static_cast<int>(editor_->SendScintilla(S::SCI_GETENDSTYLED));
        // A very long line is taken up again where its styles are still known.
        const int firstStart = from;
        const int firstEnd =
            static_cast<int>(editor_->SendScintilla(S::SCI_GETLINEENDPOSITION, firstLine));
        const ResumePoint* resume =
            firstEnd - firstStart > kLongLine ? ResumePointBefore(firstLine, firstStart) : nullptr;
        int scanFrom = 0;
        if (resume) {
            scanFrom = resume->offset;
            from += scanFrom;
            highlighter_->RestoreRange(resume->range);
        } else {
            RestoreRangeBefore(firstLine);
        }
        for (int line = firstLine; line <= lastLine && line < lineCount; ++line, scanFrom = 0) {
            const int lineStart = from + static_cast<int>(styles_.size()) - scanFrom;
            const int lineEnd =
                static_cast<int>(editor_->SendScintilla(S::SCI_GETLINEENDPOSITION, line));
            const int next =
                line + 1 < lineCount
                    ? static_cast<int>(editor_->SendScintilla(S::SCI_POSITIONFROMLINE, line + 1))
                    : docLength;
            // The last line of the request, when very long, is styled as far as
            // it may be shown; the rest follows when it is. Its range after it
            // stays unknown, so nothing below it is styled then.
            // (From a resume point, at least nothing: it may lie further on.)
            int shown =
                std::max(line == lastLine && end <= next ? ShownEnd(lineStart, lineEnd) : lineEnd,
                         lineStart + scanFrom);
            // A very long line is styled a piece past what is styled already,
            // one piece per turn of the event loop (Scintilla paints again at
            // once after styles changed: that paint draws what is styled so
            // far), unless a caller needs the styles now. When no resume point
            // came near the styled end (one token of megabytes), the line is
            // styled whole as before.
            const int known = std::max(lineStart + scanFrom, styledBefore);
            if (lineEnd - lineStart > kLongLine && shown - known > kStylePiece &&
                known - (lineStart + scanFrom) < kStylePiece) {
                shown = continuePending_ && !styleNow_ ? known : known + kStylePiece;
                ContinueStylingLater(end);
            }
            if (shown < lineEnd) {
                ScanLine(line, lineStart, lineEnd, true, shown, scanFrom);
                break;
            }
            const std::uintptr_t range =
                ScanLine(line, lineStart, lineEnd, true, INT_MAX, scanFrom);
            styles_.resize(styles_.size() + static_cast<std::size_t>(next - lineEnd),
                           0);  // line break
            editor_->SendScintilla(S::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                                   static_cast<long>(range));
        }
    }
    if (styles_.empty()) return;
    editor_->SendScintilla(S::SCI_STARTSTYLING, static_cast<unsigned long>(from), 0L);
    editor_->SendScintilla(S::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles_.size()),
                           styles_.data());
}

void HighlighterLexer::ContinueStylingLater(int end) {
    continueTo_ = std::max(continueTo_, end);
    if (continuePending_) return;
    continuePending_ = true;
    QTimer::singleShot(0, this, [this] {
        continuePending_ = false;
        using S = QsciScintillaBase;
        const long styled = editor_->SendScintilla(S::SCI_GETENDSTYLED);
        const long to = std::min<long>(continueTo_, editor_->SendScintilla(S::SCI_GETLENGTH));
        continueTo_ = 0;
        if (styled < to) editor_->SendScintilla(S::SCI_COLOURISE, styled, to);
    });
}

int HighlighterLexer::ShownEnd(int lineStart, int lineEnd) const {
    using S = QsciScintillaBase;
    if (lineEnd - lineStart <= kLongLine) return lineEnd;
    // Not laid out yet: estimate generously from the scroll position, at two
    // bytes per character cell, and keep the caret and anchor styled.
    const long cell = std::max(1L, editor_->SendScintilla(S::SCI_TEXTWIDTH, S::STYLE_DEFAULT, "W"));
    const long right = editor_->SendScintilla(S::SCI_GETXOFFSET) + editor_->viewport()->width();
    long shown = lineStart + 2 * (right / cell + 1);
    shown = std::max({shown, editor_->SendScintilla(S::SCI_GETCURRENTPOS),
                      editor_->SendScintilla(S::SCI_GETANCHOR)});
    return static_cast<int>(std::min<long>(lineEnd, shown + kShownMargin));
}

bool HighlighterLexer::TokenAt(int position, int* kind, hl::THighlighterAttributes** attribute) {
    if (!editor_ || !highlighter_) return false;
    using S = QsciScintillaBase;
    const int line = static_cast<int>(editor_->SendScintilla(S::SCI_LINEFROMPOSITION, position));
    const int lineStart = static_cast<int>(editor_->SendScintilla(S::SCI_POSITIONFROMLINE, line));
    const int lineEnd = static_cast<int>(editor_->SendScintilla(S::SCI_GETLINEENDPOSITION, line));
    // The stored range of the line above must be current, and in a very long
    // line the resume points up to here: style that far first (a very long
    // line takes several requests).
    const bool longLine = lineEnd - lineStart > kLongLine;
    const long need = longLine ? std::min(lineEnd, position + kScanMargin + 1) : lineEnd;
    styleNow_ = true;
    for (long styled = editor_->SendScintilla(S::SCI_GETENDSTYLED), before = -1;
         styled < need && styled != before;) {
        before = styled;
        editor_->SendScintilla(S::SCI_COLOURISE, styled, need);
        styled = editor_->SendScintilla(S::SCI_GETENDSTYLED);
    }
    styleNow_ = false;
    if (position < lineStart || position >= lineEnd) return false;

    // From the last resume point before the position, or from the line start.
    int scanFrom = 0;
    int scanEnd = lineEnd;
    if (longLine && ResumePointBefore(line, lineStart)) {
        const auto point =
            std::upper_bound(resumePoints_.begin(), resumePoints_.end(), position - lineStart,
                             [](int offset, const ResumePoint& p) { return offset < p.offset; });
        if (point != resumePoints_.begin()) {
            scanFrom = std::prev(point)->offset;
            highlighter_->RestoreRange(std::prev(point)->range);
            scanEnd = std::min(lineEnd, position + kScanMargin);
        }
    }
    if (scanFrom == 0) RestoreRangeBefore(line);
    const int length = scanEnd - (lineStart + scanFrom);
    PrepareLine(reinterpret_cast<const char*>(editor_->SendScintilla(
                    S::SCI_GETRANGEPOINTER, static_cast<unsigned long>(lineStart + scanFrom),
                    static_cast<long>(length))),
                length);
    highlighter_->StartLine(line_.data(), line);
    const int offset = position - lineStart - scanFrom;
    while (!highlighter_->LineEnded()) {
        int from, to;
        TokenBytes(&from, &to);
        if (offset >= from && offset < to) {
            if (kind) *kind = highlighter_->TokenKindOf();
            if (attribute) *attribute = highlighter_->TokenAttribute();
            return true;
        }
        highlighter_->AdvanceToken();
    }
    return false;
}

// ---- Attaching ----------------------------------------------------------------

HighlighterLexer* BridgeOf(const EditorControl& editor) {
    return qobject_cast<HighlighterLexer*>(ScintillaOf(editor).lexer());
}

hl::TCustomHighlighter* HighlighterOf(const EditorControl& editor) {
    auto* bridge = BridgeOf(editor);
    return bridge ? bridge->highlighter() : nullptr;
}

void SetHighlighter(EditorControl& editor, hl::TCustomHighlighter* highlighter) {
    HighlighterLexer* old = BridgeOf(editor);
    if (old && old->highlighter() == highlighter) {
        old->InvalidateAll();
        return;
    }
    if (old) {
        ScintillaOf(editor).setLexer(nullptr);
        delete old;
    }
    if (highlighter) {
        auto* bridge = new HighlighterLexer(&editor, highlighter);
        ScintillaOf(editor).setLexer(bridge);
        bridge->ApplyStyles();
        bridge->InvalidateAll();
    }
    editor.RestorePaneLook();
}

}  // namespace platform
