/*
 * Tests the parts the languages share, using two tiny highlighters defined here in place of a real
 * language: attributes and their change notifications, kind tables, assignment, default character
 * sets and the hashed keyword list. Listener objects record who sent each notification, so the
 * tests can check the number, order and sender of the calls. The later tests turn to the
 * registered languages, checking the registry and running one set of protocol rules on each. The
 * last one covers the case-insensitive comparison that ordering and lookup by name depend on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "highlighters/highlighter.h"
#include "highlighters/keyword_hash.h"
#include "highlighters/languages.h"
#include "support/scan.h"

using namespace hl;

namespace {

// A minimal language: every character is one token of kind 1; "Zeta" paints them.
class TTestHighlighter : public TCustomHighlighter {
  public:
    // After the loop, last is the attribute of the final name given, Beta for the default list.
    // The default names are unsorted and mixed in case, so tests can tell sorted order from
    // creation order.
    explicit TTestHighlighter(std::vector<std::string> names = {"Zeta", "alpha", "Beta"}) {
        for (const auto& n : names) last = NewAttribute(n, clNone, clNone, 0);
        BindAttributeChanges();
    }
    THighlighterAttributes* RoleAttribute(int) const override { return nullptr; }
    // Notes the token's start before moving on. At the terminating null it sets kind 0, which
    // LineEnded reports, and leaves fRun alone, so further calls stay at the end instead of
    // reading past the string.
    void AdvanceToken() override {
        fTokenPos = fRun;
        if (!fLine[fRun]) {
            fTokenKind = 0;
            return;
        }
        fTokenKind = 1;
        ++fRun;
    }
    bool LineEnded() const override { return fTokenKind == 0; }
    THighlighterAttributes* TokenAttribute() const override { return fTokenKind ? last : nullptr; }
    std::string_view TokenKindName(int k) const override { return k ? "Char" : "EndOfLine"; }
    std::string SampleText() const override { return sample; }
    void SetSampleText(std::string_view s) override { sample = s; }

    THighlighterAttributes* last = nullptr;
    std::string sample;
};

// Adds nothing but a class of its own, which is what decides whether Assign copies the sample
// text.
class TOtherHighlighter : public TTestHighlighter {};

// Records every notification it receives.
struct Listener {
    std::vector<TPersistent*> senders;
    bool throwOnCall = false;
    // The event is a plain function with an object pointer, so the object comes back through the
    // cast. The sender is recorded before the throw, so a failing call is counted too.
    static void Proc(void* self, TPersistent* sender) {
        auto* l = static_cast<Listener*>(self);
        l->senders.push_back(sender);
        if (l->throwOnCall) throw std::runtime_error("listener failed");
    }
    // The event holds this object's address: the listener must stay alive and in place while
    // notifications can still arrive. Repeated calls give equal pairs, which lets
    // RemoveChangeListener find an event added earlier.
    TNotifyEvent Event() { return TNotifyEvent{&Proc, this}; }
};

TEST(Attributes, SettersNotifyOnlyOnChangeWithAttributeAsSender) {
    TTestHighlighter h;
    Listener l;
    h.AddChangeListener(l.Event());
    THighlighterAttributes* a = h.AttributeByName("alpha");
    ASSERT_NE(a, nullptr);

    a->SetForeground(clNone);  // same value
    a->SetStyle(0);
    a->SetBackground(clNone);
    EXPECT_TRUE(l.senders.empty());

    a->SetForeground(clRed);
    a->SetBackground(clYellow);
    a->SetStyle(fsBold | fsItalic);
    ASSERT_EQ(l.senders.size(), 3u);
    // The attribute itself is the sender, not the highlighter that passes the change on.
    for (TPersistent* s : l.senders) EXPECT_EQ(s, a);
    EXPECT_FALSE(IsRescanNotification(l.senders[0]));
    // The sender carries the meaning: a highlighter stands for a request to rescan, an attribute
    // or null does not.
    EXPECT_TRUE(IsRescanNotification(&h));
    EXPECT_FALSE(IsRescanNotification(nullptr));
}

TEST(Attributes, CopyLookSignalsOnceAndAssignCopiesName) {
    TTestHighlighter h;
    Listener l;
    h.AddChangeListener(l.Event());
    THighlighterAttributes* a = h.AttributeByName("alpha");
    THighlighterAttributes src("Other");
    src.SetForeground(clBlue);
    src.SetBackground(clWhite);
    src.SetStyle(fsUnderline);

    // Three values change but one notification goes out, whereas the three setters in the test
    // above sent one each.
    a->CopyLook(src);
    EXPECT_EQ(l.senders.size(), 1u);
    a->CopyLook(src);  // nothing differs now
    EXPECT_EQ(l.senders.size(), 1u);
    EXPECT_EQ(a->Foreground(), clBlue);
    EXPECT_EQ(a->Background(), clWhite);
    EXPECT_EQ(a->Style(), fsUnderline);
    // The name stays, since the highlighter finds the attribute by it; Assign, in contrast, takes
    // the name over as well.
    EXPECT_EQ(a->Name(), "alpha");

    THighlighterAttributes copy("x");
    copy.Assign(src);
    EXPECT_EQ(copy.Name(), "Other");
    EXPECT_EQ(copy.Foreground(), clBlue);
    // A highlighter is also a TPersistent, so the compiler accepts the call and the mismatch is
    // refused at run time.
    EXPECT_THROW(copy.Assign(h), EAssignError);
}

TEST(Attributes, DefaultsSnapshotDecidesWhatIsStored) {
    TTestHighlighter h;
    THighlighterAttributes* a = h.AttributeByName("beta");
    EXPECT_FALSE(a->IsForegroundStored());
    a->SetForeground(clTeal);
    EXPECT_TRUE(a->IsForegroundStored());
    EXPECT_EQ(a->ForegroundDefault(), clNone);
    // Makes the current look the default. Stored means different from the default, so the same
    // teal that counted as stored two lines above no longer does, without having changed.
    a->SnapshotDefaults();
    EXPECT_FALSE(a->IsForegroundStored());
    EXPECT_EQ(a->ForegroundDefault(), clTeal);
}

// A language described by its kind table: two kinds share one attribute, EndOfLine has none.
class TKindTableHighlighter : public TCustomHighlighter {
  public:
    enum class Kind { EndOfLine, Word, Stray };
    // Rows have to stand in the order of the enum, and rows that share an attribute have to give
    // it the same look. An attribute name left out, as for EndOfLine, means the kind has none.
    static constexpr TTokenKindRow kRows[] = {
        {Kind::EndOfLine, "EndOfLine"},
        {Kind::Word, "Word", "Identifier", {.Foreground = clNavy, .Style = fsBold}},
        {Kind::Stray, "Stray", "Identifier", {.Foreground = clNavy, .Style = fsBold}},
    };
    // The table is enough: it creates the attributes with their default looks and also connects
    // their changes to the listeners.
    TKindTableHighlighter() { UseKindTable(kRows); }
    // Reports any character as Word. Stray does not come out of scanning, so the test asks for its
    // attribute and name directly.
    void AdvanceToken() override {
        fTokenPos = fRun;
        fTokenKind = int(fLine[fRun] ? Kind::Word : Kind::EndOfLine);
        if (fLine[fRun]) ++fRun;
    }
    bool LineEnded() const override { return fTokenKind == int(Kind::EndOfLine); }
};

using KindRow = TKindTableHighlighter::Kind;
// Row 0 must describe kind 0, but here it describes Word, which is kind 1.
constexpr TTokenKindRow kOutOfOrder[] = {{KindRow::Word, "Word"},
                                         {KindRow::EndOfLine, "EndOfLine"}};
// Word gives Identifier a plain look and Stray a bold one; a shared attribute cannot have two
// defaults.
constexpr TTokenKindRow kLooksDisagree[] = {
    {KindRow::EndOfLine, "EndOfLine"},
    {KindRow::Word, "Word", "Identifier"},
    {KindRow::Stray, "Stray", "Identifier", {.Style = fsBold}}};
// Checked while compiling, so a table that breaks the rules stops the build instead of painting
// wrongly.
static_assert(IsKindTable(TKindTableHighlighter::kRows));
static_assert(!IsKindTable(kOutOfOrder));
static_assert(!IsKindTable(kLooksDisagree));

TEST(KindTable, NamesAttributesAndLooksComeFromTheRows) {
    TKindTableHighlighter h;
    // Three rows but one attribute: two name Identifier and EndOfLine names none.
    ASSERT_EQ(h.AttributeCount(), 1);
    THighlighterAttributes* ident = h.AttributeAt(0);
    EXPECT_EQ(ident->Name(), "Identifier");
    EXPECT_EQ(h.KindAttribute(KindRow::Word), ident);
    EXPECT_EQ(h.KindAttribute(KindRow::Stray), ident);
    EXPECT_EQ(h.KindAttribute(KindRow::EndOfLine), nullptr);
    EXPECT_EQ(h.KindAttribute(-1), nullptr);
    EXPECT_EQ(h.KindAttribute(99), nullptr);
    // The look is the attribute's default, and changes reach the listeners.
    EXPECT_EQ(ident->ForegroundDefault(), clNavy);
    EXPECT_EQ(ident->StyleDefault(), fsBold);
    Listener l;
    h.AddChangeListener(l.Event());
    ident->SetForeground(clRed);
    // One change gives one notification, even though two kinds share the attribute.
    EXPECT_EQ(l.senders, std::vector<TPersistent*>{ident});

    EXPECT_EQ(h.TokenKindName(2), "Stray");
    // Kinds run from 0 to 2, so 3 is one past the last row; it gives an empty name, as does a
    // negative kind.
    EXPECT_EQ(h.TokenKindName(3), "");
    EXPECT_EQ(h.TokenKindName(-1), "");
    h.StartLine("a", 0);
    // StartLine has already read the first token, so the single AdvanceToken below reaches the end
    // of the line.
    EXPECT_EQ(h.TokenAttribute(), ident);
    h.AdvanceToken();
    EXPECT_TRUE(h.LineEnded());
    EXPECT_EQ(h.TokenAttribute(), nullptr);
}

TEST(AttributeList, SortedCaseInsensitivelyAndRefusesDuplicates) {
    TTestHighlighter h({"Zeta", "alpha", "Beta", "\xC4pfel", "delta"});
    ASSERT_EQ(h.AttributeCount(), 5);
    std::vector<std::string> names;
    for (int i = 0; i < h.AttributeCount(); ++i) names.push_back(h.AttributeAt(i)->Name());
    // The name starting with byte 0xC4, an Ä, comes after Zeta and not beside alpha as in a
    // dictionary.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "delta", "Zeta", "\xC4pfel"}));
    EXPECT_EQ(h.AttributeAt(-1), nullptr);
    EXPECT_EQ(h.AttributeAt(h.AttributeCount()), nullptr);

    // A try block instead of EXPECT_THROW, because the message text is checked too; FAIL catches
    // the case where nothing is thrown.
    try {
        h.NewAttribute("BETA");
        FAIL() << "duplicate accepted";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "String list does not allow duplicates");
    }
    // The refused name must leave the list as it was.
    EXPECT_EQ(h.AttributeCount(), 5);
    EXPECT_EQ(h.AttributeByName("beta")->Name(), "Beta");
    // Bytes 0xE4 and 0xC4 are ä and Ä, so the lookup has to ignore case beyond ASCII as well. In
    // these literals the escape ends at the p because that is no hex digit.
    EXPECT_EQ(h.AttributeByName("\xE4PFEL")->Name(), "\xC4pfel");
}

TEST(ChangeListeners, OrderRemovalLoadingAndFailure) {
    TTestHighlighter h;
    Listener a, b;
    h.AddChangeListener(a.Event());
    h.AddChangeListener(b.Event());
    h.AddChangeListener(a.Event());  // duplicates are kept
    h.NotifyChange(&h);
    EXPECT_EQ(a.senders.size(), 2u);
    EXPECT_EQ(b.senders.size(), 1u);
    // Once delivery is over no sender is set, so a listener cannot read it later.
    EXPECT_EQ(h.NotificationSender(), nullptr);

    h.RemoveChangeListener(a.Event());  // removes every equal pair
    EXPECT_EQ(h.ChangeListenerCount(), 1);

    // While loading, changes are held back: the two below send nothing, and Loaded then sends a
    // single notification for both. Its sender is null, as it stands for no particular attribute.
    h.BeginLoading();
    h.AttributeAt(0)->SetForeground(clRed);
    h.SetEnabled(false);
    EXPECT_EQ(b.senders.size(), 1u);
    h.Loaded();
    ASSERT_EQ(b.senders.size(), 2u);
    EXPECT_EQ(b.senders.back(), nullptr);

    // A failing listener stops delivery and the failure reaches the caller.
    Listener failing, after;
    failing.throwOnCall = true;
    TTestHighlighter g;
    // The failing listener is added first, as listeners are called in the order they were added;
    // an empty record in the second one then proves that delivery stopped.
    g.AddChangeListener(failing.Event());
    g.AddChangeListener(after.Event());
    EXPECT_THROW(g.AttributeAt(0)->SetForeground(clRed), std::runtime_error);
    EXPECT_TRUE(after.senders.empty());
    // The value is set before the listeners are told, so it stays changed although the setter
    // threw.
    EXPECT_EQ(g.AttributeAt(0)->Foreground(), clRed);
}

TEST(ChangeListeners, EnabledNotifiesOncePerChangeWithoutSender) {
    TTestHighlighter h;
    Listener l;
    h.AddChangeListener(l.Event());
    EXPECT_TRUE(h.Enabled());
    h.SetEnabled(false);
    // Already disabled, so this call sends nothing: three calls give two notifications.
    h.SetEnabled(false);
    h.SetEnabled(true);
    EXPECT_EQ(l.senders, (std::vector<TPersistent*>{nullptr, nullptr}));
}

TEST(HighlighterAssign, CopiesByExactNameAndSettings) {
    TTestHighlighter src({"Comment", "Key"}), dst({"comment", "Key", "Extra"});
    src.AttributeByName("Comment")->SetForeground(clGreen);
    src.AttributeByName("Key")->SetStyle(fsBold);
    src.SetDefaultFilter("X (*.x)|*.x");
    src.SetEnabled(false);
    src.SetSeparatorSet(TCharSet::Of(","));
    src.sample = "sample";

    // Pairs attributes by exact name, unlike AttributeByName, which ignores case. Thus Key takes
    // the bold style, comment does not take the green of Comment, and Extra has no partner.
    dst.Assign(src);
    EXPECT_EQ(dst.AttributeByName("comment")->Foreground(), clNone);  // case differs: skipped
    EXPECT_EQ(dst.AttributeByName("Key")->Style(), fsBold);
    EXPECT_EQ(dst.DefaultFilter(), "X (*.x)|*.x");
    EXPECT_FALSE(dst.Enabled());
    EXPECT_EQ(dst.SeparatorSet(), TCharSet::Of(","));
    EXPECT_EQ(dst.sample, "sample");  // same class

    TOtherHighlighter other;
    other.Assign(src);
    EXPECT_EQ(other.sample, "");  // another class: no sample text

    THighlighterAttributes attr("a");
    EXPECT_THROW(dst.Assign(attr), EAssignError);
}

TEST(HighlighterDefaults, SeparatorsIdentifiersAndWordCharacters) {
    TTestHighlighter h;
    // The count together with the 22 different characters checked below shows that the set holds
    // exactly these.
    EXPECT_EQ(h.SeparatorSet().Count(), 22);
    for (char c : std::string("!\"'()*+,-./:;=?[\\]^{|}"))
        EXPECT_TRUE(h.SeparatorSet().Contains(c));
    EXPECT_EQ(h.IdentifierSet(), TCharSet::Range(33, 255));
    // Word characters are the identifier characters without the separators: the point, 46, lies in
    // the range 33 to 255 but is a separator, and the space, 32, lies outside the range.
    const TCharSet words = h.WordCharacters();
    EXPECT_TRUE(words.Contains('a'));
    EXPECT_FALSE(words.Contains('.'));
    EXPECT_FALSE(words.Contains(' '));
    EXPECT_EQ(h.LanguageTitle(), "<Unknown>");
    EXPECT_EQ(h.SaveRange(), 0u);
    EXPECT_TRUE(h.FilterIsCustom());
}

// ----- hashed keyword list ------------------------------------------------------------------

TEST(KeywordList, ForEachKeywordSplitsAtNonIdentifiers) {
    std::vector<std::pair<std::string, int>> got;
    const TCharSet letters = TCharSet::Range('a', 'z') | TCharSet::Range('A', 'Z');
    auto collect = [&](std::string_view w, int k) { got.emplace_back(std::string(w), k); };
    ForEachKeyword(7, "a, b,,c ", letters, collect);
    // Characters outside the given set separate words, and several in a row yield no empty word
    // between them. Each word comes with the kind passed in, here 7.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"a", 7}, {"b", 7}, {"c", 7}}));
    got.clear();
    ForEachKeyword(1, "", letters, collect);
    ForEachKeyword(1, ",,, ", letters, collect);
    // An empty callback is allowed and simply yields nothing.
    ForEachKeyword(1, "abc", letters, nullptr);
    EXPECT_TRUE(got.empty());
    ForEachKeyword(2, "one\r\ntwo", letters, collect);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"one", 2}, {"two", 2}}));
}

// Copies the words of a slot in chain order, so a result taken earlier can still be compared after
// the list has changed. An empty slot gives an empty vector.
std::vector<std::string> Chain(const TKeywordHashList& list, int slot) {
    std::vector<std::string> words;
    for (const TKeywordHashEntry* e = list.BucketAt(slot); e; e = e->NextEntry)
        words.push_back(e->Word);
    return words;
}

TEST(KeywordList, ChainsOrderedByLengthThenInsertion) {
    TKeywordHashList list;
    // The words go into slot 3 by hand, without a hash. Their lengths are 5, 3, 5 and 4; first and
    // secnd tie, so the one added first stays in front.
    for (const char* w : {"first", "abc", "secnd", "four"})
        list.AddToBucket(3, std::make_unique<TKeywordHashEntry>(w, 1));
    EXPECT_EQ(Chain(list, 3), (std::vector<std::string>{"abc", "four", "first", "secnd"}));
    // Count is the number of slots, not of words: using slot 3 makes slots 0 to 3 exist, and using
    // slot 10 below makes it 11.
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.BucketAt(0), nullptr);
    EXPECT_EQ(list.BucketAt(-1), nullptr);
    EXPECT_EQ(list.BucketAt(4), nullptr);
    list.AddToBucket(10, std::make_unique<TKeywordHashEntry>("x", 2));
    EXPECT_EQ(list.Count(), 11);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(KeywordList, DuplicateIgnoringCaseIsRefusedAndListKept) {
    TKeywordHashList list;
    for (const char* w : {"from", "select", "where"})
        list.AddToBucket(5, std::make_unique<TKeywordHashEntry>(w, 1));
    const auto before = Chain(list, 5);
    for (const char* dup : {"Select", "FROM", "where"}) {
        try {
            list.AddToBucket(5, std::make_unique<TKeywordHashEntry>(dup, 2));
            FAIL() << dup << " accepted";
        } catch (const EListError& e) {
            // The message has to name the entry already in the list, which is in lower case here:
            // adding Select reports select.
            std::string existing = dup;
            for (char& c : existing)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(std::string(e.what()), "Keyword \"" + existing + "\" already in list");
        }
        // A refused word must not leave a half-made change behind, so the chain is compared after
        // each attempt.
        EXPECT_EQ(Chain(list, 5), before);
    }
}

TEST(KeywordList, FindKindStopsAtLongerEntries) {
    TKeywordHashList list;
    list.AddToBucket(1, std::make_unique<TKeywordHashEntry>("ab", 10));
    list.AddToBucket(1, std::make_unique<TKeywordHashEntry>("cd", 11));
    list.AddToBucket(1, std::make_unique<TKeywordHashEntry>("efg", 12));
    int compared = 0;
    auto eq = [&](std::string_view want) {
        // The predicate copies want, because that parameter of eq is gone by the time the
        // predicate runs; compared is captured by reference so that the calls can be counted.
        return [&, want](std::string_view w) {
            ++compared;
            return w == want;
        };
    };
    // Both ab and cd have length 2, so the length narrows the search and the predicate decides: ab
    // is turned down and cd gives 11.
    EXPECT_EQ(list.FindKind(1, 2, eq("cd"), -1), 11);
    EXPECT_EQ(list.FindKind(1, 3, eq("efg"), -1), 12);
    compared = 0;
    // The first entry is already longer than 1, so the search ends with the default -1 before the
    // predicate is called.
    EXPECT_EQ(list.FindKind(1, 1, eq("a"), -1), -1);
    EXPECT_EQ(compared, 0);
    EXPECT_EQ(list.FindKind(99, 2, eq("ab"), -1), -1);
}

// ----- class registry and language table ----------------------------------------------------

TEST(HighlighterList, RegistersOnceInProgramOrder) {
    RegisterHighlighterClasses();
    // The second call must add nothing, which the size check below would show.
    RegisterHighlighterClasses();
    const auto& list = HighlighterList();
    EXPECT_EQ(list.size(), Languages().size());
    // The registered classes follow the program order; languages not built yet are skipped.
    static const char* const programOrder[] = {"php",  "sql", "html", "vb",   "css",
                                               "perl", "js",  "pas",  "java", "cpp"};
    // Holds addresses inside the language table, so the registry has to point at those very
    // objects and not at copies.
    std::vector<const THighlighterClass*> expected;
    for (const char* name : programOrder)
        if (const TLanguage* l = FindLanguage(name)) expected.push_back(&l->Class);
    EXPECT_EQ(list, expected);
}

TEST(Languages, TableNamesAndFactories) {
    ASSERT_GE(Languages().size(), 2u);
    EXPECT_NE(FindLanguage("html"), nullptr);
    EXPECT_NE(FindLanguage("css"), nullptr);
    // Language names are matched with case, unlike attribute names.
    EXPECT_EQ(FindLanguage("HTML"), nullptr);
    EXPECT_EQ(CreateHighlighter("cobol"), nullptr);
    for (const TLanguage& l : Languages()) {
        auto h = l.Class.Create();
        ASSERT_NE(h, nullptr) << l.Name;
        // EXPECT_STREQ compares the characters; comparing two C strings with EXPECT_EQ would
        // compare their addresses.
        EXPECT_STREQ(h->ClassName(), l.Class.ClassName);
    }
}

// Protocol rules every language keeps, checked on its own sample and a few hard lines.
class EveryLanguage : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryLanguage, ProtocolRules) {
    auto h = CreateHighlighter(GetParam());
    ASSERT_NE(h, nullptr);

    // An empty line ends at once and keeps the range restored before it.
    h->ClearRange();
    const std::uintptr_t cleared = h->SaveRange();
    h->StartLine("", 0);
    EXPECT_TRUE(h->LineEnded());
    EXPECT_EQ(h->SaveRange(), cleared);

    EXPECT_FALSE(h->FilterIsCustom());
    EXPECT_NE(h->LanguageTitle(), "<Unknown>");
    // Strictly less than, so neighbours are in order and no two names are equal apart from case.
    // The i + 1 form skips the loop for an empty or one-entry list.
    for (int i = 0; i + 1 < h->AttributeCount(); ++i)
        EXPECT_LT(AnsiCompareText(h->AttributeAt(i)->Name(), h->AttributeAt(i + 1)->Name()), 0);

    // The hard lines follow the sample as one text, so each starts in the range left by the line
    // before. After the comment opener, for instance, the next lines may be read as comment.
    std::vector<std::string> lines = hltest::SampleLines(*h);
    for (const char* hard : {"\t \t", "\r", "a\rb\nc", "\"unclosed", "'", "/*", "<!--", "\x80\xff",
                             "&#", "#", "$", "@", "\\", "x\\", "0x", "1e", "1.", "..", "//"})
        lines.push_back(hard);
    const auto scans = hltest::ScanLines(*h, lines);
    for (const auto& s : scans) {
        // A saved range from any line must come back unchanged, otherwise scanning could not be
        // resumed in the middle of a text.
        h->RestoreRange(s.range);
        EXPECT_EQ(h->SaveRange(), s.range);
    }
}

// The lambda is called on the spot to turn the table into a list of names. This happens while
// GoogleTest registers the tests, so Languages must work before any test has called
// RegisterHighlighterClasses.
INSTANTIATE_TEST_SUITE_P(All, EveryLanguage, ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             for (const TLanguage& l : Languages()) names.push_back(l.Name);
                             return names;
                         }()),
                         [](const auto& info) { return info.param; });

TEST(CodePage, CaseInsensitiveComparison) {
    EXPECT_EQ(AnsiCompareText("abc", "ABC"), 0);
    EXPECT_TRUE(AnsiSameText("\xE4\xF6\xFC", "\xC4\xD6\xDC"));  // äöü / ÄÖÜ
    // These pairs do not lie 0x20 apart as ASCII letters do: 0x9A and 0x8A differ by 0x10, 0xFF
    // and 0x9F by 0x60.
    EXPECT_TRUE(AnsiSameText("\x9A\xFF", "\x8A\x9F"));          // š ÿ / Š Ÿ
    // The two signs are 0x20 apart, just like Ä and ä, so folding the whole upper range by that
    // distance would wrongly match them.
    EXPECT_FALSE(AnsiSameText("\xD7", "\xF7"));                 // × and ÷ are no pair
    // A word that is the beginning of another sorts before it.
    EXPECT_LT(AnsiCompareText("ab", "abc"), 0);
    EXPECT_GT(AnsiCompareText("b", "A"), 0);
}

}  // namespace
