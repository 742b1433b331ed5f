// The options record of a design file: fixed bytes, a round trip that keeps
// hidden bits, and a short record that changes nothing.

#include "platform/archive.h"
#include "pll/design_options.h"

#include <gtest/gtest.h>

namespace {

TEST(DesignOptions, DefaultsAndRecordBytes) {
    DesignOptions options;
    EXPECT_EQ(options.optionBits, 1);
    EXPECT_EQ(options.resistorSeries, 3);
    EXPECT_EQ(options.capacitorSeries, 2);
    EXPECT_EQ(options.spareSeries, 2);
    options.optionBits = 0x01000001;
    qw::Archive out;
    options.Serialize(out);
    // uint16 version 1, then four little-endian int32 words.
    const std::vector<std::uint8_t> expected = {1, 0, 1, 0, 0, 1, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(out.Bytes(), expected);

    qw::Archive in(expected);
    DesignOptions read;
    read.Serialize(in);
    EXPECT_EQ(read, options);
}

TEST(DesignOptions, ShortRecordThrowsAndLeavesTheOptions) {
    const std::vector<std::uint8_t> bytes = {1, 0, 0, 0, 0, 0x0F, 3, 0, 0, 0};
    qw::Archive in(bytes);
    DesignOptions read;
    EXPECT_THROW(read.Serialize(in), qw::ArchiveError);
    EXPECT_EQ(read, DesignOptions());
}

} // namespace
