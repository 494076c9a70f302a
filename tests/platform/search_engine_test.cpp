#include "platform/search_engine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/completion_popup.h"
#include "platform/editor_control.h"
#include "platform/text_file.h"

namespace {

using platform::OccurrenceScanner;
using S = QsciScintillaBase;

// "line:offset-in-line" for every hit, found with a given work budget.
std::vector<std::string> Scan(const QByteArray& text, const QByteArray& needle, qsizetype budget,
                              std::size_t maxHits = static_cast<std::size_t>(-1)) {
    OccurrenceScanner scanner(text);
    std::vector<OccurrenceScanner::Hit> hits;
    std::vector<std::string> out;
    qsizetype before = scanner.position();
    bool more = true;
    while (more) {
        const std::size_t first = hits.size();
        more = scanner.Scan(needle, budget, hits, maxHits);
        if (!text.isEmpty()) {
            EXPECT_GT(scanner.position(), before) << "no progress";
        }
        before = scanner.position();
        for (std::size_t i = first; i < hits.size(); ++i) {
            const auto& h = hits[i];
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

// ---- Search in a pane ------------------------------------------------------------

class SearchEngineTest : public ::testing::Test {
  protected:
    platform::EditorControl pane{platform::EditorControl::Pane::Lower};
    platform::SearchEngine engine;
    void SetUp() override { engine.Attach(&pane); }
    std::pair<long, long> Selection() const {
        return {pane.SendScintilla(S::SCI_GETSELECTIONSTART),
                pane.SendScintilla(S::SCI_GETSELECTIONEND)};
    }
};

TEST_F(SearchEngineTest, NothingAttachedOrNothingToFind) {
    pane.SetTextBytes("abc");
    EXPECT_EQ(engine.SearchReplace("", "", 0), 0);
    EXPECT_EQ(engine.SearchReplace("x", "", 0), 0);
    platform::SearchEngine detached;
    EXPECT_EQ(detached.SearchReplace("a", "", 0), 0);
}

TEST_F(SearchEngineTest, NonAsciiTextIsFoundInEitherCase) {
    pane.SetTextBytes("Straße ÄRGER ärger");
    EXPECT_EQ(engine.SearchReplace(QStringLiteral("ärger"), "", platform::ssoEntireScope), 1);
    // Positions are bytes of the UTF-8 text: "Straße " takes 8.
    EXPECT_EQ(Selection(), std::make_pair(8L, 14L));
    EXPECT_EQ(engine.SearchReplace(QStringLiteral("ärger"), "", platform::ssoMatchCase), 1);
    EXPECT_EQ(Selection(), std::make_pair(15L, 21L));
    // Backwards from the end, whole words only: "ärger" is one.
    pane.SendScintilla(S::SCI_GOTOPOS, 0L);
    EXPECT_EQ(engine.SearchReplace(QStringLiteral("rger"), "",
                                   platform::ssoEntireScope | platform::ssoBackwards),
              1);
    EXPECT_EQ(Selection(), std::make_pair(17L, 21L));
    EXPECT_EQ(engine.SearchReplace(
                  QStringLiteral("rger"), "",
                  platform::ssoEntireScope | platform::ssoBackwards | platform::ssoWholeWord),
              0);
}

TEST_F(SearchEngineTest, ReplaceAndReplaceAllAreOneUndoableEditEach) {
    pane.SetTextBytes("a-a-a");
    EXPECT_EQ(engine.SearchReplace("a", "bb", platform::ssoEntireScope | platform::ssoReplace), 1);
    EXPECT_EQ(pane.TextBytes(), QByteArray("bb-a-a"));
    EXPECT_EQ(engine.SearchReplace("a", "aa", platform::ssoEntireScope | platform::ssoReplaceAll),
              2);
    EXPECT_EQ(pane.TextBytes(), QByteArray("bb-aa-aa"));
    pane.undo();
    EXPECT_EQ(pane.TextBytes(), QByteArray("bb-a-a"));
}

// ---- Word lists of the completion popup ------------------------------------------

TEST(CompletionListFile, OneEntryPerLineWhateverTheBreaks) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a\r\n<b\n\n<c\r\xE4\r\n");
    f.close();
    EXPECT_EQ(platform::CompletionPopup::ReadListFile(path),
              QStringList({"<a", "<b", "", "<c", QStringLiteral("ä")}));
    EXPECT_THROW(platform::CompletionPopup::ReadListFile(dir.filePath("missing.dat")),
                 platform::FileError);
}

}  // namespace
