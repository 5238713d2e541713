#pragma once

// A database large enough that its conversion takes seconds, and what the window did while it
// went on.

#include "Installation.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A database of size bytes made sparse, so that it costs no time to lay out however large it
// is: holes, and a block of its own at its start, at its end and at each offset given, that
// shows any byte moved or lost there.
class SparseDatabase {
public:
    static constexpr std::uint64_t blockSize = 4096;

    SparseDatabase(std::filesystem::path file, std::uint64_t size,
                   std::vector<std::uint64_t> blocksAt = {});
    const std::filesystem::path& file() const { return file_; }
    std::uint64_t size() const { return size_; }
    // What file lacks of this database: empty when it has the size and every block.
    std::vector<std::string> damageIn(const std::filesystem::path& file) const;

private:
    std::string blockAt(std::uint64_t offset) const;

    std::filesystem::path file_;
    std::uint64_t size_;
    std::vector<std::uint64_t> blocksAt_;
};

// A folder on another file system than the temporary folder's, as the system names it: the
// tool's move to the backup name has to copy a database there. Nothing where the machine has
// none.
std::optional<std::filesystem::path> anotherFileSystem();

// What the window did while a run went on, as a timer of its own thread saw it: the timer ticks
// every tickEvery, but only while the window takes its messages, and notes the moment, the
// status line and the bar.
class WindowWatch {
public:
    static constexpr std::chrono::milliseconds tickEvery{20};

    void tick(const std::u16string& status, int position, int maximum);

    struct Conversion {
        // Whether the watch saw the whole conversion: ticks before it, during it and after it.
        bool seen = false;
        // From the last tick before the conversion to the first after it.
        std::chrono::milliseconds longestGap{0};
        // The ticks on either side of it, for a person to tell where it was.
        std::string longestGapBetween;
        // The bar's positions seen strictly between the run's steps 1 and 2, in its own units.
        std::set<int> between;
        // Whether the bar moved while the database was being moved, not only while it was
        // copied.
        bool movedDuringTheMove = false;
    };
    Conversion conversion() const;

    // The longest stretch of the conversion in which the bar stood still, as while a read of
    // the database stalls, and the bar's positions between steps 1 and 2 on either side of it.
    struct StandStill {
        std::chrono::milliseconds longest{0};
        std::set<int> before, after;
    };
    StandStill standStill() const;

private:
    struct Tick {
        std::chrono::steady_clock::time_point at;
        std::u16string status;
        int position, maximum;
    };
    std::vector<Tick> ticks_;
};

// A whole installation whose database is a SparseDatabase of size bytes, with blocks at a third,
// at half and where asked: beside it, or in a folder of its own under elsewhere, another file
// system, so that the move to the backup name has to copy it.
class LargeInstallation : public Installation {
public:
    LargeInstallation(std::uint64_t size, const std::optional<std::filesystem::path>& elsewhere,
                      std::vector<std::uint64_t> blocksAt = {});

    bool acrossFileSystems() const { return other_.has_value(); }
    // The database's path as the settings name it.
    const std::u16string& databasePath() const { return databasePath_; }
    // What the run left undone or damaged: the backup and the new database whole, the old name
    // gone, and every settings file naming the new one.
    std::vector<std::string> damage() const;
    // What a run that should have left the installation as it was changed: the database whole
    // under its name, no backup, no new database, and every settings file naming the old one.
    std::vector<std::string> changes() const;

private:
    std::optional<TempFolder> other_;
    std::u16string databasePath_;
    std::optional<SparseDatabase> database_;
};

// Reports what watch saw of a conversion and judges it: a gap of 250 ms or more between two
// ticks fails, as do fewer than five positions of the bar between steps 1 and 2. Where the
// move had to copy, the bar must have moved during the move too.
void expectAnswering(const WindowWatch& watch, bool moveCopied);
