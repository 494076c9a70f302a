#include "editor/app_state.h"

namespace app {

bool DocumentModified = false;
bool SimpleSearchMode = false;
bool ExtendedSearchMode = false;
bool SearchAbortRequested = false;

}  // namespace app

TfrmViewer* frmViewer = nullptr;

namespace app {

QString StartArgument;
bool Ending = false;

}  // namespace app
