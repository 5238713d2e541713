/*
 * Lays out a database of any size cheaply and checks copies of it, records what a window showed
 * during a run, and judges that record. SparseDatabase writes and reads its blocks through
 * RawFile. LargeInstallation puts one beside the settings or in a folder elsewhere, then compares
 * what a run left with a finished or an untouched result. WindowWatch only collects ticks;
 * conversion and standStill scan them afterwards.
 */
#include "LargeDatabase.h"
#include "ExpectedTexts.h"
#include "Text.h"
#include "migration/PathRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#ifdef _WIN32
#include "platform/win32/Handles.h"
#else
#include "platform/posix/Handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Whole-file reads and writes at 64-bit offsets with the system's own calls: a test that checks
// the program past 4 GiB must not lean on a library's notion of a file position.
class RawFile {
public:
    // Creating uses CREATE_NEW or O_EXCL, so it fails where the file already exists, and the
    // SparseDatabase constructor then throws.
    RawFile(const fs::path& file, bool create)
#ifdef _WIN32
        : file_(CreateFileW(file.c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                            FILE_SHARE_READ, nullptr, create ? CREATE_NEW : OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr))
#else
        : file_(::open(file.c_str(), create ? O_RDWR | O_CREAT | O_EXCL : O_RDONLY, 0644))
#endif
    {
    }

    // A short write counts as failure: the result is true only when every byte went out at offset
    // in one call.
    bool write(std::uint64_t offset, const std::string& bytes) {
#ifdef _WIN32
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD written = 0;
        return SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN) &&
               WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                         nullptr) &&
               written == bytes.size();
#else
        return ::pwrite(file_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
               static_cast<ssize_t>(bytes.size());
#endif
    }

    // A file that ends early gives fewer bytes and a failed call gives none, so a caller comparing
    // against a full block sees a mismatch either way.
    std::string read(std::uint64_t offset, std::size_t length) {
        std::string bytes(length, '\0');
#ifdef _WIN32
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD read = 0;
        if (!SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN) ||
            !ReadFile(file_.get(), bytes.data(), static_cast<DWORD>(length), &read, nullptr))
            return {};
        bytes.resize(read);
#else
        const ssize_t n = ::pread(file_.get(), bytes.data(), length, static_cast<off_t>(offset));
        bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
#endif
        return bytes;
    }

    std::optional<std::uint64_t> size() const {
#ifdef _WIN32
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file_.get(), &size))
            return std::nullopt;
        return static_cast<std::uint64_t>(size.QuadPart);
#else
        struct stat st;
        if (::fstat(file_.get(), &st) != 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
#endif
    }

    // Sets the size, leaving a hole where nothing was written.
    bool resize(std::uint64_t size) {
#ifdef _WIN32
        FILE_END_OF_FILE_INFO end;
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
        return SetFileInformationByHandle(file_.get(), FileEndOfFileInfo, &end, sizeof end);
#else
        return ::ftruncate(file_.get(), static_cast<off_t>(size)) == 0;
#endif
    }

    bool open() const {
        return static_cast<bool>(file_);
    }

private:
#ifdef _WIN32
    platform::win32::ScopedHandle file_;
#else
    platform::posix::FileDescriptor file_;
#endif
};

} // namespace

SparseDatabase::SparseDatabase(fs::path file, std::uint64_t size, std::vector<std::uint64_t> at)
    : file_(std::move(file)), size_(size), blocksAt_(std::move(at)) {
    // The first and last blocks are always added. Sorting and removing duplicates keeps one block
    // per offset, so a size of at most blockSize, where both offsets are 0, gets a single block.
    blocksAt_.push_back(0);
    blocksAt_.push_back(size_ > blockSize ? size_ - blockSize : 0);
    std::sort(blocksAt_.begin(), blocksAt_.end());
    blocksAt_.erase(std::unique(blocksAt_.begin(), blocksAt_.end()), blocksAt_.end());
    fs::create_directories(file_.parent_path());
    RawFile out(file_, true);
    // The size is set before any block is written. Once a step fails, made stays false and the
    // short-circuit skips the remaining writes.
    bool made = out.open() && out.resize(size_);
    for (const std::uint64_t offset : blocksAt_)
        made = made && out.write(offset, blockAt(offset));
    if (!made)
        throw std::runtime_error("cannot lay out " + file_.string());
}

std::string SparseDatabase::blockAt(std::uint64_t offset) const {
    // Each block is its label repeated and cut to length, so any block names its own offset. With
    // size 5000 the last block starts at 904 and runs the full 4096 bytes; with size 1000 the only
    // block, at 0, is 1000 bytes long.
    const std::size_t length = static_cast<std::size_t>(std::min(blockSize, size_ - offset));
    char label[64];
    std::snprintf(label, sizeof label, "[block at %llu] ", static_cast<unsigned long long>(offset));
    std::string block;
    while (block.size() < length)
        block += label;
    block.resize(length);
    return block;
}

std::vector<std::string> SparseDatabase::damageIn(const fs::path& file) const {
    RawFile in(file, false);
    if (!in.open())
        return {file.string() + " cannot be opened"};
    std::vector<std::string> damage;
    const auto size = in.size();
    // A size that cannot be read compares unequal and is reported as 0 bytes; the blocks are still
    // checked.
    if (size != size_)
        damage.push_back(file.string() + " holds " + std::to_string(size.value_or(0)) +
                         " bytes, not " + std::to_string(size_));
    for (const std::uint64_t offset : blocksAt_) {
        const std::string expected = blockAt(offset);
        if (in.read(offset, expected.size()) != expected)
            damage.push_back(file.string() + " differs at " + std::to_string(offset));
    }
    return damage;
}

std::optional<fs::path> anotherFileSystem() {
#ifdef _WIN32
    // Wine's Z: is the host's root, where /dev/shm is a file system of its own.
    const fs::path shared = L"Z:\\dev\\shm";
    std::error_code error;
    return fs::is_directory(shared, error) ? std::optional(shared) : std::nullopt;
#else
    struct stat shared, temporary;
    // Only a /dev/shm on a different device from the temporary folder qualifies. Where both share
    // st_dev, nothing is offered.
    if (::stat("/dev/shm", &shared) != 0 || !S_ISDIR(shared.st_mode) ||
        ::stat(fs::temp_directory_path().c_str(), &temporary) != 0 ||
        shared.st_dev == temporary.st_dev)
        return std::nullopt;
    return fs::path("/dev/shm");
#endif
}

void WindowWatch::tick(const std::u16string& status, int position, int maximum) {
    ticks_.push_back({std::chrono::steady_clock::now(), status, position, maximum});
}

WindowWatch::Conversion WindowWatch::conversion() const {
    Conversion seen;
    std::optional<std::size_t> first, last;
    for (std::size_t i = 0; i < ticks_.size(); ++i) {
        const Tick& t = ticks_[i];
        if (t.status != expected::movingToBackup && t.status != expected::converting)
            continue;
        // first keeps the earliest matching tick and last moves to the latest, so ticks with other
        // statuses may lie between them.
        first = first.value_or(i);
        last = i;
        const long long scaled = static_cast<long long>(t.position) * 8;
        // This keeps positions strictly between an eighth and two eighths of the maximum: for a
        // maximum of 800, positions 101 to 199.
        if (scaled > t.maximum && scaled < 2LL * t.maximum) {
            seen.between.insert(t.position);
            seen.movedDuringTheMove =
                seen.movedDuringTheMove || t.status == expected::movingToBackup;
        }
    }
    // Without a tick on either side, the watch saw only part of it.
    if (!first || *first == 0 || *last + 1 == ticks_.size())
        return seen;
    seen.seen = true;
    // Starting one tick before the conversion and ending at its last tick, each gap runs to the
    // next tick, so the gaps into and out of the conversion are both measured. The check above
    // keeps both ends inside ticks_. Only a strictly longer gap replaces the one kept, so the
    // first of equal gaps is reported.
    for (std::size_t i = *first - 1; i <= *last; ++i) {
        const auto gap =
            std::chrono::duration_cast<std::chrono::milliseconds>(ticks_[i + 1].at - ticks_[i].at);
        if (gap <= seen.longestGap)
            continue;
        seen.longestGap = gap;
        const auto describe = [](const Tick& t) {
            return "\"" + utf8(t.status) + "\" at " + std::to_string(t.position) + " of " +
                   std::to_string(t.maximum);
        };
        seen.longestGapBetween = describe(ticks_[i]) + " and " + describe(ticks_[i + 1]);
    }
    return seen;
}

WindowWatch::StandStill WindowWatch::standStill() const {
    const auto converting = [](const Tick& t) {
        return t.status == expected::movingToBackup || t.status == expected::converting;
    };
    const auto between = [](const Tick& t) {
        const long long scaled = static_cast<long long>(t.position) * 8;
        return scaled > t.maximum && scaled < 2LL * t.maximum;
    };
    // The stretch: from the first tick at a position to the last tick still at it.
    StandStill still;
    std::size_t from = 0, to = 0;
    // Walks runs of consecutive ticks at the same position; a run's length is the time from its
    // first tick to its last. Ticks at 0, 20 and 40 ms at position 150, followed by one at 151,
    // give a run of 40 ms.
    for (std::size_t first = 0; first < ticks_.size();) {
        std::size_t last = first;
        while (last + 1 < ticks_.size() && ticks_[last + 1].position == ticks_[first].position)
            ++last;
        const auto length = std::chrono::duration_cast<std::chrono::milliseconds>(ticks_[last].at -
                                                                                  ticks_[first].at);
        // A run counts only when its first tick is in the conversion with the bar between steps 1
        // and 2; on a tie the earlier run is kept.
        if (converting(ticks_[first]) && between(ticks_[first]) && length > still.longest) {
            still.longest = length;
            from = first;
            to = last;
        }
        first = last + 1;
    }
    // Ticks at or before the stretch's first tick go to before, and those at or after its last
    // tick go to after. Ticks inside the stretch only repeat its one position.
    for (std::size_t i = 0; i < ticks_.size(); ++i)
        if (converting(ticks_[i]) && between(ticks_[i]) && (i <= from || i >= to))
            (i <= from ? still.before : still.after).insert(ticks_[i].position);
    return still;
}

LargeInstallation::LargeInstallation(std::uint64_t size, const std::optional<fs::path>& elsewhere,
                                     std::vector<std::uint64_t> blocksAt) {
    addModules(true, true, true);
    if (elsewhere)
        other_.emplace(*elsewhere);
    // The settings must name the database where it really lies, so with another folder the name
    // comes from there.
    databasePath_ = other_ ? other_->name(u"BANCO.GDB") : Suite::databasePath();
    // A third and half of the size are always added to the offsets asked for; SparseDatabase drops
    // any duplicates.
    blocksAt.push_back(size / 3);
    blocksAt.push_back(size / 2);
    database_.emplace(other_ ? *other_ / "BANCO.GDB" : *this / databaseName, size,
                      std::move(blocksAt));
    addAllSettings(databasePath_);
}

std::vector<std::string> LargeInstallation::damage() const {
    // The backup is looked for in the suite's own folder even when the database lay elsewhere,
    // while the new database is looked for beside the old one.
    std::vector<std::string> damage = database_->damageIn(*this / backupName);
    const auto converted =
        database_->damageIn(other_ ? *other_ / "BANCO.FDB" : *this / newDatabaseName);
    damage.insert(damage.end(), converted.begin(), converted.end());
    if (fs::exists(database_->file()))
        damage.push_back("the database still stands under its old name");
    // Each settings file must match, byte for byte, the text made for the new path, so any other
    // changed byte is reported too.
    for (const auto* s : allSettingsFiles)
        if (bytes(s->file) != settingsText(*s, NewDatabasePath(databasePath_)))
            damage.push_back(utf8(s->file) + " does not name the new database");
    return damage;
}

std::vector<std::string> LargeInstallation::changes() const {
    // An untouched run leaves the original whole under its own name, with its size and every
    // block.
    std::vector<std::string> changes = database_->damageIn(database_->file());
    if (exists(backupName))
        changes.push_back("the backup name is taken");
    if (fs::exists(other_ ? *other_ / "BANCO.FDB" : *this / newDatabaseName))
        changes.push_back("the new database is there");
    for (const auto* s : allSettingsFiles)
        if (bytes(s->file) != settingsText(*s, databasePath_))
            changes.push_back(utf8(s->file) + " does not name the database");
    return changes;
}

void expectAnswering(const WindowWatch& watch, bool moveCopied) {
    const WindowWatch::Conversion conversion = watch.conversion();
    // ASSERT_TRUE returns from this function on failure, so a conversion that was only partly seen
    // is not judged further.
    ASSERT_TRUE(conversion.seen) << "the watch did not see the whole conversion";
    std::printf("[          ] largest gap %lld ms (between %s), %zu positions between steps 1 "
                "and 2\n",
                static_cast<long long>(conversion.longestGap.count()),
                conversion.longestGapBetween.c_str(), conversion.between.size());
    EXPECT_LT(conversion.longestGap, std::chrono::milliseconds(250))
        << conversion.longestGapBetween;
    EXPECT_GE(conversion.between.size(), 5u);
    EXPECT_EQ(conversion.movedDuringTheMove, moveCopied);
}
