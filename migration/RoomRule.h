#pragma once

// Whether the database's conversion fits on the disks it writes: a pure rule, beside the text
// that tells a user where it does not (DiskSpaceText).

#include <cstdint>
#include <optional>
#include <string>

// A volume as the rule sees it: its name as the system shows it to a user, and the bytes free
// on it to this user.
struct Volume {
    std::u16string name;
    std::uint64_t available = 0;
};

// Where the conversion would not fit: the volume, the bytes it needs there, the bytes free.
struct Shortage {
    std::u16string volume;
    std::uint64_t needed = 0, available = 0;
    bool operator==(const Shortage&) const = default;
};

// The copy needs what the database takes on the disk (spaceTaken: a compressed database less
// than its size) on the volume of its new name, which lies in the database's folder. Where the
// move has to copy the database to the backup's volume, another one, it needs its whole size
// there, where another file system may not keep how it is stored; the database's volume then
// has its room back for the copy. A file system needs room of its own beside a file's bytes:
// a 256th of them and 16 MiB more. backup is the backup's volume where the database stands to
// be moved, nothing where it is copied from the backup.
std::optional<Shortage> RoomLacking(std::uint64_t size, std::uint64_t spaceTaken,
                                    const Volume& database, const std::optional<Volume>& backup);
