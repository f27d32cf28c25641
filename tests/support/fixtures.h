#pragma once
// Whole-screen fixtures: a screen is compared with a text file holding its
// 25 rows and a cursor line, exactly as Screen::Dump() writes them.

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"

namespace quad3::testing {

std::string ReadFixture(const std::string& name);

// Compares `screen` with fixtures/<name>.txt. With QUAD3_UPDATE_FIXTURES=1 in
// the environment it rewrites the file instead (inspect the diff before committing).
::testing::AssertionResult ScreenMatches(const Screen& screen, const std::string& name);

}  // namespace quad3::testing
