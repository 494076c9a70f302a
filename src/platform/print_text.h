#pragma once

#include <QStringList>

class QPrinter;

namespace platform {

// Prints `lines` as plain text: page units of 0.1 mm with the y axis up (so
// positions down the page are negative), "Courier New" with a cell height of
// 30 units, every page headed by "Seite " and its number in bold. Text starts
// at x = 100; the first line of a page at y = -100; a line advances by the
// measured text height; a new page starts before a line when
// H - 200 < -y, H being the printable height in whole millimetres times 10.
// No colours, no wrapping: text past the right edge is cut off.
//
// Throws std::runtime_error with a German message when the job cannot be
// started or a page cannot be added; the job is then abandoned.
void PrintText(const QStringList& lines, QPrinter& printer);

}  // namespace platform
