/*
 * Checks that RunCommand returns true for a command that runs to its end, and false, with the
 * error shown in a box, for one that throws. ShownErrors hooks the error dialog and records each
 * text, which the tests compare along with the return value.
 */
#include "platform/command_guard.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <stdexcept>

#include "platform/dialogs.h"

namespace {

// What the guard showed, as error boxes.
struct ShownErrors {
    // Must stay declared before hooks: members are initialised in order and destroyed in reverse,
    // and the hook's lambda keeps a reference to this list.
    QStringList texts;
    platform::ScopedDialogHooks hooks{Hooks(texts)};

    static platform::DialogHooks Hooks(QStringList& texts) {
        platform::DialogHooks hooks;
        hooks.error = [&texts](const QString&, const QString& text) { texts << text; };
        return hooks;
    }
};

struct GuardCase {
    const char* name;
    std::function<void()> command;
    bool ranToEnd;
    QStringList shown;
};

TEST(CommandGuard, ShowsTheErrorsOwnTextOrAFixedOneAndGoesOn) {
    const GuardCase cases[] = {
        {"no error", [] {}, true, {}},
        {"standard error",
         [] { throw std::runtime_error("'x' ist kein gültiger Integerwert"); },
         false,
         {QStringLiteral("'x' ist kein gültiger Integerwert")}},
        {"error of another kind", [] { throw 42; }, false, {QStringLiteral("Unbekannter Fehler.")}},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShownErrors errors;
        EXPECT_EQ(platform::RunCommand(nullptr, c.command), c.ranToEnd);
        EXPECT_EQ(errors.texts, c.shown);
    }
}

TEST(CommandGuard, AnErrorInsideAGuardedCommandIsShownOnce) {
    // A command that runs another guarded command: the inner error is shown
    // there, and the outer command goes on to its end.
    ShownErrors errors;
    bool after = false;
    EXPECT_TRUE(platform::RunCommand(nullptr, [&] {
        EXPECT_FALSE(platform::RunCommand(nullptr, [] { throw std::logic_error("innen"); }));
        // Reached only if the inner call returns normally instead of passing its exception on to
        // the outer command.
        after = true;
    }));
    EXPECT_TRUE(after);
    EXPECT_EQ(errors.texts, QStringList{QStringLiteral("innen")});
}

}  // namespace
