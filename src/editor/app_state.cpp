/*
 * Defines the process-wide flags, the start argument and the main window pointer, initially unset.
 */
#include "editor/app_state.h"

namespace app {

bool DocumentModified = false;
bool SimpleSearchMode = false;
bool ExtendedSearchMode = false;
bool SearchAbortRequested = false;
QString StartArgument;
bool Ending = false;

}  // namespace app

TfrmViewer* frmViewer = nullptr;
