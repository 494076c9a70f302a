#pragma once

#include <spawn.h>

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

// Initialises `attr` so that the new program starts with default signal
// handling and no signal blocked, whatever the editor set; `flags` are further
// POSIX_SPAWN_* flags. False when it cannot be initialised; else destroy it
// with posix_spawnattr_destroy.
bool InitSpawnAttributes(posix_spawnattr_t& attr, short flags = 0);

}  // namespace platform
