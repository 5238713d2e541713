// The sizes of the box of a conversion that would not fit, as a Brazilian user of Windows reads
// them: MB or GB of 1024, one decimal after a comma; what is needed rounded up and what is free
// rounded down, so that the two never read alike.
#include "migration/DiskSpaceText.h"
#include "ExpectedTexts.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::uint64_t mib = std::uint64_t{1} << 20;
constexpr std::uint64_t gib = std::uint64_t{1} << 30;

TEST(DiskSpaceText, SizesInMegabytesAndGigabytes) {
    struct Case {
        std::uint64_t bytes;
        std::u16string up, down;
    };
    const Case cases[] = {
        {0, u"0,0 MB", u"0,0 MB"},
        {1, u"0,1 MB", u"0,0 MB"},
        {mib / 10, u"0,1 MB", u"0,0 MB"},
        {mib, u"1,0 MB", u"1,0 MB"},
        {mib + 1, u"1,1 MB", u"1,0 MB"},
        {36 * mib + 80 * 1024, u"36,1 MB", u"36,0 MB"},
        // The last byte below a GB, rounded up into GB, and the first GB.
        {gib - 1, u"1,0 GB", u"1023,9 MB"},
        {gib, u"1,0 GB", u"1,0 GB"},
        {gib + 1, u"1,1 GB", u"1,0 GB"},
        // A fifth of a GB is not a whole number of bytes: this falls short of 6,2.
        {6 * gib + gib / 5, u"6,2 GB", u"6,1 GB"},
        {std::uint64_t{5} * gib - 1, u"5,0 GB", u"4,9 GB"},
        // No size overflows.
        {std::numeric_limits<std::uint64_t>::max(), u"17179869184,0 GB", u"17179869183,9 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DiskSizeText(c.bytes, true), c.up);
        EXPECT_EQ(DiskSizeText(c.bytes, false), c.down);
    }
}

TEST(DiskSpaceText, TheBoxNamesTheVolumeAndBothSizes) {
    EXPECT_EQ(InsufficientSpaceText(u"C:\\", 6 * gib + gib / 5, 3 * gib + gib / 10),
              expected::insufficientSpace(u"C:\\", u"6,2 GB", u"3,0 GB"));
    EXPECT_EQ(InsufficientSpaceText(u"/mnt/dados", 36 * mib + 80 * 1024, 20 * mib - 1),
              expected::insufficientSpace(u"/mnt/dados", u"36,1 MB", u"19,9 MB"));
}

} // namespace
