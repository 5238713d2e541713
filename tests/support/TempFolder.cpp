/*
 * Creates a folder under a random name and, on destruction, gives the owner back the rights across
 * its tree before removing it. The free functions read and write whole files as bytes, name paths
 * in UTF-16, and list or fingerprint a tree so that a test can compare it before and after.
 */
#include "TempFolder.h"

#include "platform/Unicode.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder() : TempFolder(fs::temp_directory_path()) {}

TempFolder::TempFolder(const fs::path& parent) {
    std::random_device seed;
    std::mt19937_64 generator(seed());
    // create_directory gives false for a name already taken, which leads to the next try; after
    // 100 tries the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            parent / ("migrador-test-" + std::to_string(generator() % 1000000000));
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder() {
    // What a test took away is given back first: a folder without rights cannot be emptied,
    // and on Windows a read-only file cannot be removed.
    std::error_code ignored;
    // The top folder first, so that the iterator can read and enter it.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The error_code overloads keep the destructor from throwing: a failure just leaves that
    // entry, or the rest of the tree, alone.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // permissions follows links, so a link is skipped to leave what it points to untouched.
        if (it->is_symlink(ignored))
            continue;
        // A folder's rights are given back before increment descends into it, which the descent
        // needs. Files only get write, enough for removal.
        if (it->is_directory(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        else if (it->is_regular_file(ignored))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

fs::path TempFolder::operator/(std::string_view relative) const {
    return path_ / relative;
}

fs::path TempFolder::operator/(std::u16string_view relative) const {
    return path_ / relative;
}

std::u16string TempFolder::base() const {
    // e.g. /tmp/migrador-test-42 gives u"/tmp/migrador-test-42/".
    return u16(path_) + static_cast<char16_t>(fs::path::preferred_separator);
}

std::u16string TempFolder::name(std::u16string_view relative) const {
    return base() + std::u16string(relative);
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const fs::path& file, std::string_view bytes) {
    // create_directories throws where a folder cannot be made.
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    // Any earlier content is replaced.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked after writing, so a failure to open or to write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::u16string u16(const fs::path& path) {
#ifdef _WIN32
    return path.u16string();
#else
    // On POSIX the name's raw bytes go to platform::fileNameToUtf16.
    return platform::fileNameToUtf16(path.native());
#endif
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    // Folders are listed as well as files, with '/' between parts on every platform; the iterator
    // throws on any error.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).generic_string());
    // Sorted because the iterator's order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// A large file stands in a snapshot by its size and a hash of its bytes, so that one of a
// few hundred megabytes costs no more than reading it once.
std::string fingerprint(const fs::path& file) {
    // Up to 1 MiB (1048576 bytes) the bytes themselves are the fingerprint.
    if (fs::file_size(file) <= (1u << 20))
        return readBytes(file);
    std::ifstream in(file, std::ios::binary);
    // 1<<17 words of 8 bytes: 1 MiB per read.
    std::vector<std::uint64_t> block(1 << 17);
    std::uint64_t hash = 0x9E3779B97F4A7C15u;
    std::uintmax_t size = 0;
    while (in) {
        // Zeroing makes a short last read hash zeros after the data rather than words left from
        // the block before; size, kept from gcount, still tells apart files that differ only by
        // trailing zeros.
        std::fill(block.begin(), block.end(), 0);
        in.read(reinterpret_cast<char*>(block.data()), block.size() * sizeof(std::uint64_t));
        size += in.gcount();
        for (const std::uint64_t word : block) {
            // Each word is mixed in by xor, multiply and a shift by 29, so order and position
            // matter.
            hash = (hash ^ word) * 0x100000001B3u;
            hash ^= hash >> 29;
        }
    }
    return std::to_string(size) + " bytes, hash " + std::to_string(hash);
}

} // namespace

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        // Anything that is not a regular file is recorded as "<folder>".
        files[name] = entry.is_regular_file() ? fingerprint(entry.path()) : "<folder>";
    }
    return files;
}
