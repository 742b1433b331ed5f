// The application runs of these tests show the program's own worksheet views,
// as the program's main registers them, so that what a test grabs of a sheet
// is what a user sees.

#include "drawing/ui/view_window.h"

#include <gtest/gtest.h>

namespace {

struct RealWorksheetViews : ::testing::Environment {
    void SetUp() override { RegisterWorksheetViewFactory(); }
};

[[maybe_unused]] ::testing::Environment* const kRealViews =
    ::testing::AddGlobalTestEnvironment(new RealWorksheetViews);

} // namespace
