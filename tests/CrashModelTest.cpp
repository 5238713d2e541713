// The crash model, which judges every power cut of the power-cut tests, on small journals
// written by hand: the states it must allow a cut to leave, and those it must refuse.
#include "CrashModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using journal::Op;
using journal::Record;

// Inode numbers of the file system below the layer.
constexpr std::uint64_t root = 1, database = 10, settings = 11, temporary = 12, folder = 13;

// A tree of files with their bytes, and folders.
Tree tree(std::initializer_list<std::pair<std::string, std::string>> files,
          std::initializer_list<std::string> folders = {}) {
    // Each file gets its own Content. Folders are given apart from files, because a folder need
    // not hold any file.
    Tree t;
    for (const auto& [name, bytes] : files)
        t.files[name] = std::make_shared<Content>(bytes);
    t.folders.insert(folders.begin(), folders.end());
    return t;
}

// The disk before the journal: the root and the files given, each with its inode number.
Disk disk(std::initializer_list<std::tuple<std::string, std::uint64_t, std::string>> files) {
    Disk d;
    // The root lives under the empty name and is the only entry marked true; every file given is
    // marked false.
    d.names[""] = {root, true};
    for (const auto& [name, ino, bytes] : files) {
        d.names[name] = {ino, false};
        // Bytes are stored by inode number rather than by name.
        d.contents[ino] = std::make_shared<Content>(bytes);
    }
    return d;
}

Record create(const std::string& name, std::uint64_t ino) {
    // Every file made by this helper is created directly in the root folder.
    return {.op = Op::create, .ino = ino, .folder = root, .path = name};
}
Record write(std::uint64_t ino, const std::string& bytes, std::int64_t offset = 0) {
    // The offset is carried in the value field, and a write starts at byte 0 by default.
    return {.op = Op::write, .ino = ino, .value = offset, .data = bytes};
}
Record fsync(std::uint64_t ino) {
    return {.op = Op::fsync, .ino = ino};
}
// With no argument, this flushes the root folder.
Record fsyncdir(std::uint64_t ino = root) {
    return {.op = Op::fsyncdir, .ino = ino};
}
// replaced is the inode that the rename overwrites at the target name, and 0 means none. For
// example, rename(".t", temporary, "a", database) replaces the database's inode under "a".
Record rename(const std::string& from, std::uint64_t ino, const std::string& to,
              std::uint64_t replaced = 0) {
    return {.op = Op::rename,
            .ino = ino,
            .replaced = replaced,
            .folder = root,
            .otherFolder = root,
            .path = from,
            .otherPath = to};
}

// Every tree in allowed must be one that crashStates produces from before and journal, and no tree
// in refused may be.
struct Case {
    const char* what;
    Disk before;
    std::vector<Record> journal;
    std::vector<Tree> allowed, refused;
};

TEST(CrashModel, AllowsWhatACutMayLeaveAndNothingElse) {
    // Torn data may only lose a tail. In the first case "hel" is allowed, while "ello!" (head
    // lost), "hello!!" (too long) and "xyz" (other bytes) are refused.
    const Case cases[] = {
        {"a new file, never flushed: gone, empty, whole or with a torn tail",
         disk({}),
         {create("a", database), write(database, "hello!")},
         {tree({}), tree({{"a", ""}}), tree({{"a", "hello!"}}), tree({{"a", "hel"}})},
         {tree({{"a", "xyz"}}), tree({{"a", "hello!!"}}), tree({{"a", "ello!"}})}},
        {"a new file and its folder flushed: there, whole",
         disk({}),
         {create("a", database), write(database, "hello!"), fsync(database), fsyncdir()},
         {tree({{"a", "hello!"}})},
         {tree({}), tree({{"a", ""}}), tree({{"a", "hel"}})}},
        {"the file flushed, not its folder: gone or whole, never torn",
         disk({}),
         {create("a", database), write(database, "hello!"), fsync(database)},
         {tree({}), tree({{"a", "hello!"}})},
         {tree({{"a", ""}}), tree({{"a", "hel"}})}},
        {"a flushed file put in place by a rename: the old one or the new, whole",
         disk({{"a", database, "old"}}),
         {create(".t", temporary), write(temporary, "new"), fsync(temporary),
          rename(".t", temporary, "a", database)},
         {tree({{"a", "old"}}), tree({{"a", "old"}, {".t", "new"}}), tree({{"a", "new"}})},
         {tree({}), tree({{"a", ""}}), tree({{"a", "ne"}}), tree({{".t", "new"}})}},
        {"changes to folders survive in order: the second never without the first",
         disk({}),
         {create("a", database), create("b", settings)},
         {tree({}), tree({{"a", ""}}), tree({{"a", ""}, {"b", ""}})},
         {tree({{"b", ""}})}},
        {"a refused flush of the folder covers nothing",
         disk({}),
         {create("a", database), {.op = Op::failedFsyncdir, .ino = root}},
         {tree({}), tree({{"a", ""}})},
         {}},
        {"a flushed rename into a folder: both names never at once",
         disk({{"banco", database, "db"}}),
         {{.op = Op::mkdir, .ino = folder, .folder = root, .path = "d"},
          {.op = Op::rename,
           .ino = database,
           .folder = root,
           .otherFolder = folder,
           .path = "banco",
           .otherPath = "d/banco"},
          fsyncdir(folder)},
         {tree({{"d/banco", "db"}}, {"d"})},
         {tree({{"banco", "db"}}), tree({{"banco", "db"}, {"d/banco", "db"}}, {"d"}),
          tree({}, {"d"})}},
        {"a hard link then the old name's removal: under one name at least",
         disk({{"banco", database, "db"}}),
         {{.op = Op::link, .ino = database, .folder = root, .path = "banco", .otherPath = "copia"},
          {.op = Op::unlink, .ino = database, .folder = root, .path = "banco"}},
         {tree({{"banco", "db"}}), tree({{"banco", "db"}, {"copia", "db"}}),
          tree({{"copia", "db"}})},
         {tree({})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> keys;
        // States are compared by key(), so states that reach the same tree by different paths
        // count as one.
        for (const auto& state : crashStates(c.before, c.journal))
            keys.push_back(state.tree.key());
        const auto allows = [&](const Tree& t) {
            return std::find(keys.begin(), keys.end(), t.key()) != keys.end();
        };
        // The index in the message shows which listed tree broke the rule.
        for (std::size_t i = 0; i < c.allowed.size(); ++i)
            EXPECT_TRUE(allows(c.allowed[i])) << "state " << i << " of those allowed is refused";
        // A case may list no refused trees, as the failed folder flush does.
        for (std::size_t i = 0; i < c.refused.size(); ++i)
            EXPECT_FALSE(allows(c.refused[i])) << "state " << i << " of those refused is allowed";
    }
}

} // namespace
