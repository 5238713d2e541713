/*
 * Picks the volume that the conversion writes and the bytes it needs there, and returns a Shortage
 * only when that volume's free bytes fall short.
 */
#include "migration/RoomRule.h"

std::optional<Shortage> RoomLacking(std::uint64_t size, std::uint64_t spaceTaken,
                                    const Volume& database, const std::optional<Volume>& backup) {
    const bool moveCopies = backup && backup->name != database.name;
    const Volume& lacking = moveCopies ? *backup : database;
    std::uint64_t needed = moveCopies ? size : spaceTaken;
    // For 1 GiB this adds 4 MiB and 16 MiB more, so 1044 MiB is needed.
    needed += needed / 256 + (std::uint64_t{16} << 20);
    if (needed <= lacking.available)
        return std::nullopt;
    return Shortage{lacking.name, needed, lacking.available};
}
