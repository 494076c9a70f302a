#pragma once

#include <QString>

class TfrmViewer;

// The state that belongs to the process, not to a window: every window of
// Quillpad reads and writes the same values. Nothing else in the editor is
// process-wide; each window keeps the rest of its state in its parts.
namespace app {

// Whether any window holds edits that are not saved: true after any change
// that a pane of any window records in its undo or redo history. Each window
// keeps its own state (TfrmViewer::SetDocumentModified), and this is the "any
// of them", so that ending the program asks once whenever any text would be
// lost.
extern bool DocumentModified;

// Which search the button "&Suchen / Weitersuchen" runs. The pages "Einfach"
// and "Erweitert" of the search panel set them when shown; exactly one is
// true once a page was shown, both are false before.
extern bool SimpleSearchMode;
extern bool ExtendedSearchMode;

// Set by "Suche abbrechen"; a running extended search reads it between two
// slices of its work, ends and clears it. A request made while no search
// runs waits for the next one.
extern bool SearchAbortRequested;

// The first command-line argument ("" without one), as main() received it;
// the set-up of every window applies the start-up type table to it.
extern QString StartArgument;

// Set once the program is ending: windows then close without asking, and a
// running search stops.
extern bool Ending;

}  // namespace app

using app::DocumentModified;
using app::ExtendedSearchMode;
using app::SearchAbortRequested;
using app::SimpleSearchMode;

// The main window created at program start (null once it is closed).
extern TfrmViewer* frmViewer;
