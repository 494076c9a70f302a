#pragma once

#include <QApplication>

namespace platform {

// The application object of both programs: an error that no command catches
// shows the standard error box with its text, and the program goes on.
// Also loads the German Qt translations, so standard buttons and dialogs
// speak German.
class Application : public QApplication {
  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Call before the application object exists: settings the web engine and
// the platform need at start (no engine is started by this).
void PrepareApplicationStart();

}  // namespace platform
