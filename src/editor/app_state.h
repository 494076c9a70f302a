#pragma once

#include <QString>

class TfrmViewer;

// State shared by every window of the process.
namespace app {

// Set by any edit that enters a pane's undo/redo history in any window.
extern bool DocumentModified;
extern bool SimpleSearchMode;
extern bool ExtendedSearchMode;
extern bool SearchAbortRequested;

}  // namespace app

using app::DocumentModified;
using app::ExtendedSearchMode;
using app::SearchAbortRequested;
using app::SimpleSearchMode;

// The main window created at program start.
extern TfrmViewer* frmViewer;

namespace app {

// The first command-line argument ("" without one), as main() received it.
extern QString StartArgument;
// Set once the program is ending: windows then close without asking.
extern bool Ending;

}  // namespace app
