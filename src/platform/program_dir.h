#pragma once

#include <QString>

namespace platform {

// The folder that holds the program file and everything read beside it
// (plugins/, complete/, the help file, temp.html). The variable
// QP_PROGRAM_DIR overrides it so that tests run against the build's folder.
QString ProgramDir();

// Path of a file or folder inside the program folder.
QString ProgramFile(const QString& relative);

}  // namespace platform
