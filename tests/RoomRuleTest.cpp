// The room that the database's conversion needs, and on which disk it lacks.
#include "migration/RoomRule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

// One mebibyte, 1 << 20 = 1,048,576 bytes, so the sizes below read in MiB.
constexpr std::uint64_t mib = std::uint64_t{1} << 20;
// What a file system needs beside 20 MiB of a file's bytes.
constexpr std::uint64_t spare = 20 * mib / 256 + 16 * mib;

// Each case gives a database's size and the room it takes on disk, the volume it lies on, and an
// optional backup volume. It expects RoomLacking to return nothing, or the Shortage naming the
// volume, the bytes needed and the bytes free. For 20 MiB the need is 20 MiB + 80 KiB + 16 MiB.
// For 40 MiB written in full elsewhere it is 40 MiB + 160 KiB + 16 MiB, which 50 MiB free cannot
// meet.
TEST(RoomRule, WhereTheConversionLacksRoom) {
    struct Case {
        const char* what;
        // size is the file's full length; spaceTaken is what it occupies, which is less for a
        // compressed file.
        std::uint64_t size, spaceTaken;
        Volume database;
        std::optional<Volume> backup;
        std::optional<Shortage> lacking;
    };
    // Free space equal to the need for 20 MiB, so one byte less already falls short.
    const Volume justEnough{u"C:\\", 20 * mib + spare};
    const Case cases[] = {
        {"room to the byte", 20 * mib, 20 * mib, justEnough, std::nullopt, std::nullopt},
        {"a byte short",
         20 * mib,
         20 * mib,
         {u"C:\\", 20 * mib + spare - 1},
         std::nullopt,
         Shortage{u"C:\\", 20 * mib + spare, 20 * mib + spare - 1}},
        {"the backup beside: only the database's volume counts", 20 * mib, 20 * mib, justEnough,
         Volume{u"C:\\", 0}, std::nullopt},
        {"a compressed database needs what it takes on the disk", 40 * mib, 20 * mib, justEnough,
         std::nullopt, std::nullopt},
        {"the move copies to the backup's volume, which has the room",
         20 * mib,
         20 * mib,
         {u"D:\\", 0},
         Volume{u"C:\\", 20 * mib + spare},
         std::nullopt},
        {"the move copies to the backup's volume, which lacks it",
         20 * mib,
         20 * mib,
         {u"D:\\", 100 * mib},
         Volume{u"C:\\", 30 * mib},
         Shortage{u"C:\\", 20 * mib + spare, 30 * mib}},
        {"another volume may not keep the compression: the whole size there",
         40 * mib,
         20 * mib,
         {u"D:\\", 100 * mib},
         Volume{u"C:\\", 50 * mib},
         Shortage{u"C:\\", 40 * mib + 40 * mib / 256 + 16 * mib, 50 * mib}},
        {"an empty database still needs the file system's own",
         0,
         0,
         {u"/", 16 * mib - 1},
         std::nullopt,
         Shortage{u"/", 16 * mib, 16 * mib - 1}},
        {"no size overflows",
         UINT64_C(1) << 62,
         UINT64_C(1) << 62,
         {u"/", UINT64_MAX},
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The results compare as optionals, so a shortage where none is expected, or the reverse,
        // fails as well.
        EXPECT_EQ(RoomLacking(c.size, c.spaceTaken, c.database, c.backup), c.lacking);
    }
}

} // namespace
