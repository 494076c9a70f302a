#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starts `program` as a separate process with the argument vector
// [program, arguments...]. No shell is involved, so blanks, quotes or ";" in
// an argument stay part of that one argument. The process gets the caller's
// environment and current folder, no file descriptors beyond 0-2, default
// signal handling, and is not waited for: a background thread reaps it when it
// ends so that no zombie stays behind. Returns false when it could not be
// started (the callers do not report that to the user).
bool StartProgram(const QString& program, const QStringList& arguments);

}  // namespace platform
