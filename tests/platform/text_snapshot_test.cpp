#include "platform/text_snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/editor_control.h"
#include "platform/scintilla_view.h"

using platform::EditorControl;
using platform::TextSnapshot;

namespace {

long EventMask(EditorControl& pane) {
    return platform::ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
}

QByteArray Tail(const TextSnapshot& snapshot) {
    return QByteArray(snapshot.tail(), snapshot.size() - snapshot.offset());
}

// Every kind of edit moves the reader to a copy of the part it still needs,
// taken before the edit; later edits copy nothing more.
TEST(TextSnapshot, EditsLeaveTheReaderOnTheTextAsItWas) {
    const struct {
        const char* name;
        std::function<void(EditorControl&)> edit;
    } cases[] = {
        {"insert", [](EditorControl& p) { p.insertAt(QStringLiteral("X"), 2, 0); }},
        {"delete",
         [](EditorControl& p) {
             p.SelectRange(0, 3);
             p.replaceSelectedText(QString());
         }},
        {"replace all",
         [](EditorControl& p) {
             p.selectAll();
             p.replaceSelectedText(QStringLiteral("other"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorControl pane(EditorControl::Pane::Lower);
        pane.SetTextBytes("alpha\nbeta\ngamma\n");
        const long maskBefore = EventMask(pane);
        int moves = 0;
        const char* movedTail = nullptr;
        qsizetype movedOffset = -1;
        {
            TextSnapshot snapshot(pane);
            snapshot.SetReader([] { return qsizetype(6); },  // "beta" on
                               [&](const char* tail, qsizetype offset) {
                                   ++moves;
                                   movedTail = tail;
                                   movedOffset = offset;
                               });
            EXPECT_EQ(snapshot.offset(), 0);
            EXPECT_EQ(Tail(snapshot), QByteArray("alpha\nbeta\ngamma\n"));

            c.edit(pane);
            EXPECT_TRUE(snapshot.valid());
            EXPECT_EQ(moves, 1);
            EXPECT_EQ(movedOffset, 6);
            EXPECT_EQ(movedTail, snapshot.tail());
            EXPECT_EQ(Tail(snapshot), QByteArray("beta\ngamma\n"));

            pane.undo();
            pane.insertAt(QStringLiteral("Y"), 0, 0);
            EXPECT_EQ(moves, 1);
            EXPECT_EQ(Tail(snapshot), QByteArray("beta\ngamma\n"));
            EXPECT_NE(pane.TextBytes(), QByteArray("alpha\nbeta\ngamma\n"));
        }
        // The pane's notices are as before the snapshot.
        EXPECT_EQ(EventMask(pane), maskBefore);
    }
}

// Without edits the snapshot reads the pane's own buffer; a replacement of
// the whole text (or the pane going away) ends it.
TEST(TextSnapshot, WholesaleReplacementOrAGonePaneEndsIt) {
    auto pane = std::make_unique<EditorControl>(EditorControl::Pane::Lower);
    pane->SetTextBytes("one\ntwo\n");
    TextSnapshot snapshot(*pane);
    int moves = 0;
    snapshot.SetReader([] { return qsizetype(0); }, [&](const char*, qsizetype) { ++moves; });
    EXPECT_TRUE(snapshot.valid());
    EXPECT_EQ(Tail(snapshot), QByteArray("one\ntwo\n"));

    pane->SetTextBytes("three\n");
    EXPECT_FALSE(snapshot.valid());
    EXPECT_EQ(moves, 0);
    // An edit of the new text copies nothing for the old one.
    pane->insertAt(QStringLiteral("x"), 0, 0);
    EXPECT_EQ(moves, 0);

    pane.reset();
    EXPECT_FALSE(snapshot.valid());
    // Ends without touching the pane that is gone.
}

}  // namespace
