#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/application.h"
#include "platform/dialogs.h"

namespace {

// With QP_REPORT_FIRST_PAINT set, prints the monotonic time of the first paint
// of the main window (for the start-up benchmark).
class FirstPaintReporter : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (e->type() == QEvent::Paint && !done_ && frmViewer && widget &&
            widget->window() == frmViewer) {
            done_ = true;
            // Report after the paint event has been handled.
            QTimer::singleShot(0, [] {
                timespec ts{};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                std::printf("first-paint %lld.%09ld\n", static_cast<long long>(ts.tv_sec),
                            ts.tv_nsec);
                std::fflush(stdout);
                if (qEnvironmentVariableIsSet("QP_QUIT_AFTER_FIRST_PAINT")) {
                    app::Ending = true;
                    QCoreApplication::exit(0);
                }
            });
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    platform::PrepareApplicationStart();
    platform::Application application(argc, argv);

    // Only the first argument counts; further ones are ignored.
    const QStringList arguments = QCoreApplication::arguments();
    if (qEnvironmentVariableIsSet("QP_REPORT_FIRST_PAINT")) {
        // The window does not exist yet: watch for the first window painted.
        application.installEventFilter(new FirstPaintReporter(&application));
    }
    CreateBrowserKeyOnFirstStart();
    StartQuillpad(arguments.size() > 1 ? arguments.at(1) : QString());
    return application.exec();
}
