#pragma once

#include <QTest>

namespace testsupport {

// Adds one row to the current Qt Test data table, its cells in column order,
// so that a table reads one row per line.
template <typename... Cells>
void AddRow(const char* tag, const Cells&... cells) {
    (QTest::newRow(tag) << ... << cells);
}

}  // namespace testsupport
