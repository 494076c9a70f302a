/*
 * Checks the occurrence scanner, the pane search and the completion list reader through their
 * public calls. For the scanner, a helper repeats budgeted calls on one object until it reports
 * that nothing is left, and the joined hits are compared with hand-written tables or with a slow
 * reference search. Further tests swap the scanner's memory or its needle between calls, so they
 * depend on the position and line number it carries over. The pane tests attach an engine to an
 * editor control and then read back the selection or the text, and the last test reads a word list
 * from a temporary folder.
 */
#include "platform/search_engine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <string>
#include <vector>

#include "../support/files.h"
#include "platform/completion_popup.h"
#include "platform/editor_control.h"
#include "platform/scintilla_view.h"
#include "platform/text_file.h"

namespace {

using platform::OccurrenceScanner;
using S = QsciScintillaBase;

// "line:offset-in-line" for every hit, found with a given work budget.
std::vector<std::string> Scan(const QByteArray& text, const QByteArray& needle, qsizetype budget,
                              std::size_t maxHits = static_cast<std::size_t>(-1)) {
    // One scanner serves all calls, since it holds the position and line count from which the next
    // stretch goes on.
    OccurrenceScanner scanner(text);
    std::vector<OccurrenceScanner::Hit> hits;
    std::vector<std::string> out;
    qsizetype before = scanner.position();
    bool more = true;
    while (more) {
        // The vector is not cleared between calls, so this index separates the hits just added
        // from those already turned into text.
        const std::size_t first = hits.size();
        more = scanner.Scan(needle, budget, hits, maxHits);
        // Each call must move forward, or a small budget could loop forever. An empty text has
        // nowhere to move to and is exempt.
        if (!text.isEmpty()) {
            EXPECT_GT(scanner.position(), before) << "no progress";
        }
        before = scanner.position();
        for (std::size_t i = first; i < hits.size(); ++i) {
            const auto& h = hits[i];
            // The offsets count from the start of the text and lineEnd excludes the break. Two
            // hits in the line "abab" therefore both give "1:abab".
            out.push_back(std::to_string(h.line) + ":" +
                          text.mid(h.lineStart, h.lineEnd - h.lineStart).toStdString());
        }
    }
    return out;
}

struct ScanCase {
    const char* name;
    QByteArray text;
    QByteArray needle;
    std::vector<std::string> hits;  // line number and line text per occurrence
};

class OccurrenceScannerTest : public ::testing::TestWithParam<ScanCase> {};

// Every budget, down to one byte at a time, must give the same hits: matches
// that straddle the end of a stretch are found once.
TEST_P(OccurrenceScannerTest, SameHitsWhateverTheStretch) {
    const ScanCase& c = GetParam();
    for (qsizetype budget :
         {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(1 << 20)}) {
        EXPECT_EQ(Scan(c.text, c.needle, budget), c.hits) << "budget " << budget;
    }
    // With room for one hit per call, the scan has to stop inside a line and resume there: "abab"
    // yields its second "ab" only in a later call.
    EXPECT_EQ(Scan(c.text, c.needle, 1 << 20, 1), c.hits) << "one hit per call";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OccurrenceScannerTest,
    ::testing::Values(ScanCase{"PerOccurrence", "abab\nxab", "ab", {"1:abab", "1:abab", "2:xab"}},
                      ScanCase{"MixedBreaks", "a\r\nb\rc\nd\r\n\r\na", "a", {"1:a", "6:a"}},
                      ScanCase{"CrLfCountsOnce", "x\r\n\r\nx", "x", {"1:x", "3:x"}},
                      ScanCase{"Overlapping", "aaaa", "aaa", {"1:aaaa", "1:aaaa"}},
                      ScanCase{"NeverAcrossABreak", "ab\ncd", "b\nc", {}},
                      ScanCase{"LongerThanTheLine", "abc\nab", "abc", {"1:abc"}},
                      ScanCase{"AtTheVeryEnd", "xy\nzzxy", "xy", {"1:xy", "2:zzxy"}},
                      ScanCase{"EmptyNeedle", "abc", "", {}}, ScanCase{"EmptyText", "", "a", {}},
                      ScanCase{"NulBytesAreText",
                               QByteArray("a\0b\nb", 5),
                               "b",
                               {std::string("1:a\0b", 5), "2:b"}},
                      ScanCase{"TrailingBreak", "x\n", "x", {"1:x"}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

// The straightforward reading of the rule, position by position.
std::vector<std::string> NaiveHits(const QByteArray& text, const QByteArray& needle) {
    std::vector<std::string> out;
    qsizetype line = 1, start = 0;
    // Runs one step past the last byte so that a final line without a break is searched too.
    for (qsizetype p = 0; p <= text.size(); ++p) {
        const bool end = p == text.size();
        if (end || text[p] == '\n' || text[p] == '\r') {
            const QByteArray body = text.mid(start, p - start);
            // Moving on by one byte finds overlapping hits. Without the test for an empty needle,
            // each position would match it.
            for (qsizetype i = 0; !needle.isEmpty() && i + needle.size() <= body.size(); ++i) {
                if (body.mid(i, needle.size()) == needle)
                    out.push_back(std::to_string(line) + ":" + body.toStdString());
            }
            if (end) break;
            // Steps over the LF of a CR LF pair so that it does not end a second, empty line. In
            // "a\r\nb" p goes from 1 to 2, and the next line starts at 3.
            if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ++p;
            start = p + 1;
            ++line;
        }
    }
    return out;
}

// Random texts of few letters and all three kinds of break, long enough to
// cross the scanner's blocks and pieces (long lines, breaks split across
// blocks, near-misses that share the needle's first and last byte).
TEST(OccurrenceScannerRandom, AgreesWithThePositionByPositionReading) {
    // The constant seed repeats the same number sequence on each run, so a failing round can be
    // reproduced.
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', 'a', 'b', 'a', 'b', 'c', '\r', '\n'};
    for (int round = 0; round < 300; ++round) {
        const int length = std::uniform_int_distribution<int>(0, round < 150 ? 80 : 3000)(random);
        const int breakRate = std::uniform_int_distribution<int>(0, 2)(random);
        QByteArray text;
        for (int i = 0; i < length; ++i) {
            // The rate sets how far into the alphabet the pick reaches: 0 stops at 'c' and gives
            // no breaks, 1 adds CR, and 2 adds LF as well.
            const int pick = std::uniform_int_distribution<int>(0, 6 + breakRate)(random);
            text += alphabet[pick];
        }
        QByteArray needle;
        const int n = std::uniform_int_distribution<int>(1, 5)(random);
        // Needles use only the first two letters, so they never hold a break and often almost
        // match.
        for (int i = 0; i < n; ++i)
            needle += alphabet[std::uniform_int_distribution<int>(0, 1)(random)];
        const auto expected = NaiveHits(text, needle);
        for (qsizetype budget : {qsizetype(5), qsizetype(64), qsizetype(1 << 20)})
            ASSERT_EQ(Scan(text, needle, budget), expected)
                << "round " << round << " budget " << budget << " needle " << needle.toStdString();
    }
}

// Long lines of one kind of break only, so that finding a line's end or start
// has to look far for the other kind.
TEST(OccurrenceScannerLongLines, LinesOfThousandsOfBytesWithEitherBreak) {
    for (const char* brk : {"\n", "\r", "\r\n"}) {
        QByteArray text;
        std::vector<std::string> expected;
        for (int line = 1; line <= 5; ++line) {
            QByteArray body(1500 * line, 'x');
            if (line != 2) body.insert(700 * line, "needle");
            if (line != 2) expected.push_back(std::to_string(line) + ":" + body.toStdString());
            text += body;
            if (line < 5) text += brk;
        }
        EXPECT_EQ(Scan(text, "needle", 1 << 20), expected) << "break " << int(brk[0]);
        // A stretch of 333 bytes is shorter than the shortest line, so the start and end of a
        // hit's line can lie outside the stretch that finds it.
        EXPECT_EQ(Scan(text, "needle", 333), expected) << "break " << int(brk[0]);
    }
}

// After a stretch, the rest of the text (from keepFrom on) moves to other
// memory and the old memory is overwritten: the scan goes on unchanged.
TEST(OccurrenceScannerRebind, GoesOnOverACopyOfTheRest) {
    QByteArray text;
    for (int i = 1; i <= 200; ++i) text += "line " + QByteArray::number(i) + " ab ab\r\n";
    const auto expected = Scan(text, "ab", 1 << 20);

    // Built from pointer and size to get its own memory; overwriting it later leaves text intact
    // as the source for the next copy.
    QByteArray current(text.constData(), text.size());  // the memory the scanner reads
    OccurrenceScanner scanner(current);
    std::vector<OccurrenceScanner::Hit> hits;
    std::vector<std::string> found;
    std::vector<QByteArray> retired;
    bool more = true;
    while (more) {
        more = scanner.Scan("ab", 97, hits);
        // The line text is copied out here, before the memory behind it is overwritten below.
        for (const auto& h : hits)
            found.push_back(std::to_string(h.line) + ":" +
                            scanner.LineOf(h).toByteArray().toStdString());
        hits.clear();
        // The offset counts from the start of the whole text, not of the current copy, which is
        // why it is applied to text below.
        const qsizetype from = scanner.keepFrom();
        ASSERT_LE(from, scanner.position());
        QByteArray rest(text.constData() + from, text.size() - from);
        current.fill('#');  // the old memory no longer holds the text
        // Keeping the old block allocated means the next copy cannot land at the same address, and
        // a read through an old pointer would meet '#' instead of freed memory.
        retired.push_back(std::move(current));
        current = std::move(rest);
        // Takes the address of the first kept byte together with that byte's offset in the whole
        // text, so positions and line numbers continue.
        scanner.Rebind(current.constData(), from);
    }
    EXPECT_EQ(found, expected);
}

TEST(OccurrenceScannerNeedle, ANewNeedleTakesOverFromThePositionReached) {
    const QByteArray text = "ab ab\nab cd\ncd";
    OccurrenceScanner scanner(text);
    std::vector<OccurrenceScanner::Hit> hits;
    // The first stretch compares positions 0..6 with "ab", the rest with "cd".
    scanner.Scan("ab", 7, hits);
    scanner.Scan("cd", 100, hits);
    std::vector<qsizetype> lines;
    for (const auto& h : hits) lines.push_back(h.line);
    EXPECT_EQ(lines, (std::vector<qsizetype>{1, 1, 2, 2, 3}));
    EXPECT_TRUE(scanner.atEnd());
}

// A character position is any byte but a line break.
TEST(OccurrenceScannerCharacters, LineBreaksAloneHoldNone) {
    const std::pair<QByteArray, bool> cases[] = {
        {"", false},       {"\r\n\n\r", false}, {QByteArray(5000, '\n'), false},
        {"\n\r\nx", true}, {" ", true},         {QByteArray("\0", 1), true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(OccurrenceScanner(text).HasCharacters(), expected) << text.toStdString();
}

// ---- Search in a pane ------------------------------------------------------------

class SearchEngineTest : public ::testing::Test {
  protected:
    // Declared before the engine, so it is destroyed after the engine that was given its address.
    platform::EditorControl pane{platform::EditorControl::Pane::Lower};
    platform::SearchEngine engine;
    void SetUp() override { engine.Attach(&pane); }
    std::pair<long, long> Selection() const {
        return {platform::ScintillaOf(pane).SendScintilla(S::SCI_GETSELECTIONSTART),
                platform::ScintillaOf(pane).SendScintilla(S::SCI_GETSELECTIONEND)};
    }
};

TEST_F(SearchEngineTest, NothingAttachedOrNothingToFind) {
    pane.SetTextBytes("abc");
    EXPECT_EQ(engine.SearchReplace("", "", 0), 0);
    EXPECT_EQ(engine.SearchReplace("x", "", 0), 0);
    // The same kind of call without Attach must report 0 rather than fail.
    platform::SearchEngine detached;
    EXPECT_EQ(detached.SearchReplace("a", "", 0), 0);
}

TEST_F(SearchEngineTest, NonAsciiTextIsFoundInEitherCase) {
    pane.SetTextBytes("Straße ÄRGER ärger");
    EXPECT_EQ(engine.SearchReplace(QStringLiteral("ärger"), "", platform::ssoEntireScope), 1);
    // Positions are bytes of the UTF-8 text: "Straße " takes 8.
    EXPECT_EQ(Selection(), std::make_pair(8L, 14L));
    // Matching case passes over the capitals at 8 and finds the lower-case word, whose two-byte
    // first letter makes it six bytes long.
    EXPECT_EQ(engine.SearchReplace(QStringLiteral("ärger"), "", platform::ssoMatchCase), 1);
    EXPECT_EQ(Selection(), std::make_pair(15L, 21L));
    // Backwards from the end, whole words only: "ärger" is one.
    platform::ScintillaOf(pane).SendScintilla(S::SCI_GOTOPOS, 0L);
    // The caret was put at 0, so a hit at 17 shows that the entire scope is searched from its end
    // and not from the caret.
    EXPECT_EQ(engine.SearchReplace(QStringLiteral("rger"), "",
                                   platform::ssoEntireScope | platform::ssoBackwards),
              1);
    EXPECT_EQ(Selection(), std::make_pair(17L, 21L));
    // The letter before "rger" is a two-byte character in both words; it must count as part of the
    // word, which leaves no whole-word hit.
    EXPECT_EQ(engine.SearchReplace(
                  QStringLiteral("rger"), "",
                  platform::ssoEntireScope | platform::ssoBackwards | platform::ssoWholeWord),
              0);
}

TEST_F(SearchEngineTest, ReplaceAndReplaceAllAreOneUndoableEditEach) {
    pane.SetTextBytes("a-a-a");
    EXPECT_EQ(engine.SearchReplace("a", "bb", platform::ssoEntireScope | platform::ssoReplace), 1);
    EXPECT_EQ(pane.TextBytes(), QByteArray("bb-a-a"));
    // The replacement contains the needle. A count of 2 shows that inserted text is not searched
    // again.
    EXPECT_EQ(engine.SearchReplace("a", "aa", platform::ssoEntireScope | platform::ssoReplaceAll),
              2);
    EXPECT_EQ(pane.TextBytes(), QByteArray("bb-aa-aa"));
    // One undo takes back both replacements but leaves the earlier single one in place.
    pane.undo();
    EXPECT_EQ(pane.TextBytes(), QByteArray("bb-a-a"));
}

// ---- Word lists of the completion popup ------------------------------------------

TEST(CompletionListFile, OneEntryPerLineWhateverTheBreaks) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.dat");
    // Mixes all three breaks. The empty line stays as an entry, the final break adds none, and the
    // byte E4, which is not valid UTF-8 here, is read as "ä".
    ASSERT_TRUE(testsupport::WriteAll(path, "<a\r\n<b\n\n<c\r\xE4\r\n"));
    EXPECT_EQ(platform::CompletionPopup::ReadListFile(path),
              QStringList({"<a", "<b", "", "<c", QStringLiteral("ä")}));
    EXPECT_THROW(platform::CompletionPopup::ReadListFile(dir.filePath("missing.dat")),
                 platform::FileError);
}

}  // namespace
