// A file system for power-cut tests: it passes every request through to a folder below,
// and logs each request that changes something, in the order served, to a journal from
// which the test works out what a power cut may leave. Nothing is flushed for real: what
// lasts is decided by the crash model, from the flushes in the journal.
//
//   powercut_fs BACKING MOUNTPOINT JOURNAL NOTIFY-FD [cut-after=N] [failing-fsyncdir=K]
//               [failing-fsync=K] [plain-rename] [stalled-read=OFFSET:MS]
//
// After N requests that change something the power is cut: every request from then on
// fails. The K-th flush of a folder fails, and with failing-fsync the K-th flush of a file. With
// plain-rename a rename that must not replace is refused, as on file systems that have no such
// rename. With stalled-read the first read at OFFSET or beyond takes MS milliseconds, as on a
// failing disk or a stalled USB disk. On NOTIFY-FD it writes 'r' once mounted, 'x' when the mount
// is refused, 'c' at the cut and 's' as the stalled read begins. It serves requests one at a time,
// so the journal's order is the order they took effect; SIGTERM unmounts it.

#define FUSE_USE_VERSION 31

#include "Journal.h"
#include "platform/posix/Handles.h"

#include <fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Passes each FUSE request through to a backing folder held open as layer.root, resolving every
// path against it with the *at calls, and appends a journal record for each request that changed
// something once the real call has succeeded. All handlers share the one layer record: main fills
// it from the arguments, and powered() counts served changes against cutAfter and sets cut, after
// which every handler answers EIO. Lookups and reads only check cut, so they never bring the cut
// nearer. Changes run powered(), then the real call, then logged(). Open files carry their
// descriptor in fi->fh, and open folders carry a DIR pointer.
struct Layer {
    int root = -1;
    int journal = -1;
    int notify = -1;
    // -1 never cuts; 0 cuts before the first change.
    long long cutAfter = -1;
    // Zero never fails a flush, because the counter is raised before the comparison and so starts
    // at 1.
    long long failingFsyncdir = 0;
    long long failingFsync = 0;
    bool plainRename = false;
    // -1 means no stall; read() sets it back to -1, so at most one read stalls.
    long long stallFrom = -1;
    long long stallFor = 0;
    // Counts every logged record, the failed flushes included.
    long long served = 0;
    long long fsyncdirs = 0;
    long long fsyncs = 0;
    // Once set, it is never cleared.
    bool cut = false;
} layer;

// The result is dropped, so a closed or wrong NOTIFY-FD stops nothing else.
void tell(char what) {
    const ssize_t n = ::write(layer.notify, &what, 1);
    static_cast<void>(n);
}

// The name below the root: "" for the root itself.
std::string nameOf(const char* path) {
    // FUSE paths start with '/': "/a/b" gives "a/b", and "/" gives "" because path[1] is the
    // terminator.
    return path && path[1] ? std::string(path + 1) : std::string();
}

// The same, as the *at functions take it.
std::string at(const char* path) {
    const std::string name = nameOf(path);
    // The root becomes ".", which the *at calls take as the folder itself.
    return name.empty() ? "." : name;
}

std::string folderOf(const std::string& name) {
    // "a/b/c" gives "a/b" and "c" gives "", which stands for the root.
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// Does not follow a final symlink, and gives 0 when the name cannot be statted, for example when
// it does not exist; openFile relies on that to tell whether a file existed.
std::uint64_t inoAt(const std::string& name) {
    struct stat st;
    return ::fstatat(layer.root, name.empty() ? "." : name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
               ? st.st_ino
               : 0;
}

std::uint64_t inoOf(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

// Before a request that would change something: false once the power is off.
bool powered() {
    if (layer.cut)
        return false;
    // With cut-after=3, the changes at served 0, 1 and 2 pass, and the fourth sees 3 and cuts. 'c'
    // goes out once, because later calls stop at the first check.
    if (layer.cutAfter >= 0 && layer.served >= layer.cutAfter) {
        layer.cut = true;
        tell('c');
        return false;
    }
    return true;
}

// Returns 0 so that a handler can return the result as its success.
int logged(journal::Record record) {
    journal::append(layer.journal, record);
    ++layer.served;
    return 0;
}

int failure() {
    // FUSE takes failures as negated errno values, so this must run before anything else can
    // change errno.
    return -errno;
}

// The requests, under their names in fuse_operations.
namespace ops {

int getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (layer.cut)
        return -EIO;
    // With fi the kernel names an open file, and its own descriptor answers even after the name is
    // gone.
    const int result = fi ? ::fstat(static_cast<int>(fi->fh), st)
                          : ::fstatat(layer.root, at(path).c_str(), st, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? 0 : failure();
}

int access(const char* path, int mask) {
    if (layer.cut)
        return -EIO;
    return ::faccessat(layer.root, at(path).c_str(), mask, 0) == 0 ? 0 : failure();
}

int readlink(const char* path, char* buffer, size_t size) {
    if (layer.cut)
        return -EIO;
    // readlinkat does not terminate the text, so one byte is kept free for the '\0' set below.
    const ssize_t n = ::readlinkat(layer.root, at(path).c_str(), buffer, size - 1);
    if (n < 0)
        return failure();
    buffer[n] = '\0';
    return 0;
}

int mkdir(const char* path, mode_t mode) {
    if (!powered())
        return -EIO;
    // The record is written only after the call succeeds, and the inode is read after the folder
    // exists.
    if (::mkdirat(layer.root, at(path).c_str(), mode) != 0)
        return failure();
    const std::string name = nameOf(path);
    return logged({.op = journal::Op::mkdir,
                   .ino = inoAt(name),
                   .folder = inoAt(folderOf(name)),
                   .path = name});
}

int remove(const char* path, bool folder) {
    if (!powered())
        return -EIO;
    const std::string name = nameOf(path);
    // The inode is taken before the unlink, since afterwards the name has none.
    const std::uint64_t ino = inoAt(name);
    if (::unlinkat(layer.root, at(path).c_str(), folder ? AT_REMOVEDIR : 0) != 0)
        return failure();
    return logged({.op = folder ? journal::Op::rmdir : journal::Op::unlink,
                   .ino = ino,
                   .folder = inoAt(folderOf(name)),
                   .path = name});
}

int unlink(const char* path) {
    return remove(path, false);
}

int rmdir(const char* path) {
    return remove(path, true);
}

int symlink(const char* target, const char* path) {
    if (!powered())
        return -EIO;
    if (::symlinkat(target, layer.root, at(path).c_str()) != 0)
        return failure();
    const std::string name = nameOf(path);
    return logged({.op = journal::Op::symlink,
                   .ino = inoAt(name),
                   .folder = inoAt(folderOf(name)),
                   .path = name,
                   .data = target});
}

int rename(const char* from, const char* to, unsigned int flags) {
    if (!powered())
        return -EIO;
    // Only RENAME_NOREPLACE is accepted; with plain-rename any flag at all gets EINVAL, and
    // nothing is counted.
    if ((flags & ~static_cast<unsigned int>(RENAME_NOREPLACE)) || (flags && layer.plainRename))
        return -EINVAL;
    const std::string source = nameOf(from), target = nameOf(to);
    // Both inodes are read before the rename; replaced is 0 when the target did not exist.
    const std::uint64_t ino = inoAt(source), replaced = inoAt(target);
    if (::renameat2(layer.root, at(from).c_str(), layer.root, at(to).c_str(), flags) != 0)
        return failure();
    return logged({.op = journal::Op::rename,
                   .ino = ino,
                   .replaced = replaced,
                   .folder = inoAt(folderOf(source)),
                   .otherFolder = inoAt(folderOf(target)),
                   .path = source,
                   .otherPath = target});
}

int link(const char* from, const char* to) {
    if (!powered())
        return -EIO;
    if (::linkat(layer.root, at(from).c_str(), layer.root, at(to).c_str(), 0) != 0)
        return failure();
    const std::string target = nameOf(to);
    // The inode is the target's, which after linkat is the same inode as the source's.
    return logged({.op = journal::Op::link,
                   .ino = inoAt(target),
                   .folder = inoAt(folderOf(target)),
                   .path = nameOf(from),
                   .otherPath = target});
}

int chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    if (!powered())
        return -EIO;
    const int result = fi ? ::fchmod(static_cast<int>(fi->fh), mode)
                          : ::fchmodat(layer.root, at(path).c_str(), mode, 0);
    if (result != 0)
        return failure();
    return logged({.op = journal::Op::chmod,
                   .ino = fi ? inoOf(static_cast<int>(fi->fh)) : inoAt(nameOf(path)),
                   .value = mode});
}

int chown(const char* path, uid_t user, gid_t group, fuse_file_info* fi) {
    if (!powered())
        return -EIO;
    const int result =
        fi ? ::fchown(static_cast<int>(fi->fh), user, group)
           : ::fchownat(layer.root, at(path).c_str(), user, group, AT_SYMLINK_NOFOLLOW);
    if (result != 0)
        return failure();
    return logged({.op = journal::Op::chown,
                   .ino = fi ? inoOf(static_cast<int>(fi->fh)) : inoAt(nameOf(path))});
}

int truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (!powered())
        return -EIO;
    // Without an open file, a descriptor is opened just for this call, and its inode is read
    // before it is closed.
    int fd = fi ? static_cast<int>(fi->fh) : ::openat(layer.root, at(path).c_str(), O_WRONLY);
    if (fd < 0)
        return failure();
    const int result = ::ftruncate(fd, size);
    const std::uint64_t ino = inoOf(fd);
    if (!fi)
        ::close(fd);
    if (result != 0)
        return failure();
    return logged({.op = journal::Op::truncate, .ino = ino, .value = size});
}

int utimens(const char* path, const struct timespec times[2], fuse_file_info* fi) {
    if (!powered())
        return -EIO;
    const int result = fi ? ::futimens(static_cast<int>(fi->fh), times)
                          : ::utimensat(layer.root, at(path).c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (result != 0)
        return failure();
    return logged({.op = journal::Op::utimens,
                   .ino = fi ? inoOf(static_cast<int>(fi->fh)) : inoAt(nameOf(path))});
}

int openFile(const char* path, mode_t mode, fuse_file_info* fi, bool create) {
    const std::string name = nameOf(path);
    const bool existed = inoAt(name) != 0;
    // A change is either a new file or O_TRUNC on one that exists; opening an existing file
    // through create without O_TRUNC changes nothing and is not counted.
    const bool changes = (create && !existed) || (existed && (fi->flags & O_TRUNC));
    // Only a change counts toward the cut; a plain open only checks cut.
    if (changes ? !powered() : layer.cut)
        return -EIO;
    const int fd = ::openat(layer.root, at(path).c_str(), fi->flags | (create ? O_CREAT : 0), mode);
    if (fd < 0)
        return failure();
    // read, write, fsync, truncate and release use this descriptor later.
    fi->fh = static_cast<std::uint64_t>(fd);
    if (create && !existed)
        return logged({.op = journal::Op::create,
                       .ino = inoOf(fd),
                       .folder = inoAt(folderOf(name)),
                       .path = name});
    if (changes)
        return logged({.op = journal::Op::truncate, .ino = inoOf(fd), .value = 0});
    return 0;
}

int open(const char* path, fuse_file_info* fi) {
    return openFile(path, 0, fi, false);
}

int create(const char* path, mode_t mode, fuse_file_info* fi) {
    return openFile(path, mode, fi, true);
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    if (layer.cut)
        return -EIO;
    // With stalled-read=4096:2000, the first read at offset 4096 or beyond sends 's' and sleeps 2
    // s. Because requests are served one at a time, every other request waits as well.
    if (layer.stallFrom >= 0 && offset >= layer.stallFrom) {
        layer.stallFrom = -1;
        tell('s');
        ::usleep(static_cast<useconds_t>(layer.stallFor * 1000));
    }
    const ssize_t n = ::pread(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? failure() : static_cast<int>(n);
}

int write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    if (!powered())
        return -EIO;
    const int fd = static_cast<int>(fi->fh);
    const ssize_t n = ::pwrite(fd, buffer, size, offset);
    if (n < 0)
        return failure();
    // The record holds the offset and only the n bytes actually written, which may be fewer than
    // size.
    logged({.op = journal::Op::write,
            .ino = inoOf(fd),
            .value = offset,
            .data = std::string(buffer, static_cast<std::size_t>(n))});
    return static_cast<int>(n);
}

int statfs(const char*, struct statvfs* st) {
    if (layer.cut)
        return -EIO;
    return ::fstatvfs(layer.root, st) == 0 ? 0 : failure();
}

int flush(const char*, fuse_file_info*) {
    // Nothing is made durable here; only the cut makes it fail.
    return layer.cut ? -EIO : 0;
}

// Closes even after the cut, so descriptors are not left open.
int release(const char*, fuse_file_info* fi) {
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int fsync(const char*, int, fuse_file_info* fi) {
    if (!powered())
        return -EIO;
    const std::uint64_t ino = inoOf(static_cast<int>(fi->fh));
    // With failing-fsync=2, the first fsync is journalled as fsync, and the second as failedFsync
    // with EIO; both count as served.
    if (++layer.fsyncs == layer.failingFsync) {
        logged({.op = journal::Op::failedFsync, .ino = ino});
        return -EIO;
    }
    return logged({.op = journal::Op::fsync, .ino = ino});
}

int opendir(const char* path, fuse_file_info* fi) {
    if (layer.cut)
        return -EIO;
    // The FileDescriptor closes the descriptor if fdopendir fails.
    platform::posix::FileDescriptor fd(
        ::openat(layer.root, at(path).c_str(), O_RDONLY | O_DIRECTORY));
    platform::posix::FolderListing dir(fd ? ::fdopendir(fd.get()) : nullptr);
    if (!dir)
        return failure();
    // The listing holds the descriptor from here on, and releasedir closes both.
    static_cast<void>(fd.release());
    // readdir, fsyncdir and releasedir cast fh back to this DIR pointer.
    fi->fh = reinterpret_cast<std::uint64_t>(dir.release());
    return 0;
}

int readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
            fuse_readdir_flags) {
    if (layer.cut)
        return -EIO;
    // The offset is ignored and fill gets offset 0, so each request lists the whole folder from
    // the start; a nonzero result from fill means its buffer is full.
    DIR* dir = reinterpret_cast<DIR*>(fi->fh);
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir))
        if (fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    return 0;
}

int releasedir(const char*, fuse_file_info* fi) {
    ::closedir(reinterpret_cast<DIR*>(fi->fh));
    return 0;
}

int fsyncdir(const char*, int, fuse_file_info* fi) {
    if (!powered())
        return -EIO;
    // The folder's inode comes from the listing's own descriptor.
    const std::uint64_t ino = inoOf(::dirfd(reinterpret_cast<DIR*>(fi->fh)));
    if (++layer.fsyncdirs == layer.failingFsyncdir) {
        logged({.op = journal::Op::failedFsyncdir, .ino = ino});
        return -EIO;
    }
    return logged({.op = journal::Op::fsyncdir, .ino = ino});
}

void* init(fuse_conn_info*, fuse_config* config) {
    // Every request reaches the layer: nothing cached in the kernel answers in its place.
    config->use_ino = 1;
    // Unlinking an open file removes it at once, instead of letting FUSE rename it to a hidden
    // name, so the unlink reaches the layer as an unlink.
    config->hard_remove = 1;
    // Timeouts of zero make the kernel ask again for every lookup and attribute.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    return nullptr;
}

} // namespace ops

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(
            stderr,
            "usage: %s BACKING MOUNTPOINT JOURNAL NOTIFY-FD [cut-after=N] "
            "[failing-fsyncdir=K] [failing-fsync=K] [plain-rename] [stalled-read=OFFSET:MS]\n",
            argv[0]);
        return 2;
    }
    // A failure to open is reported only after the options are read, with 'x'.
    layer.root = ::open(argv[1], O_RDONLY | O_DIRECTORY);
    // Any earlier journal is emptied, and every record is appended at the end.
    layer.journal = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    layer.notify = std::atoi(argv[4]);
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        // Gives -1 unless the option starts with name and '='. A negative value is therefore taken
        // as no match, and text that is not a number gives 0, so cut-after=x cuts before the first
        // change.
        const auto number = [&](const std::string& name) {
            return option.rfind(name + "=", 0) == 0 ? std::atoll(option.c_str() + name.size() + 1)
                                                    : -1;
        };
        if (number("cut-after") >= 0)
            layer.cutAfter = number("cut-after");
        else if (number("failing-fsyncdir") >= 0)
            layer.failingFsyncdir = number("failing-fsyncdir");
        else if (number("failing-fsync") >= 0)
            layer.failingFsync = number("failing-fsync");
        else if (option == "plain-rename")
            layer.plainRename = true;
        else if (option.rfind("stalled-read=", 0) == 0)
            std::sscanf(option.c_str(), "stalled-read=%lld:%lld", &layer.stallFrom,
                        &layer.stallFor);
    }
    if (layer.root < 0 || layer.journal < 0) {
        tell('x');
        return 2;
    }

    // Requests left null here are not served by the layer.
    fuse_operations operations{};
    operations.getattr = ops::getattr;
    operations.readlink = ops::readlink;
    operations.mkdir = ops::mkdir;
    operations.unlink = ops::unlink;
    operations.rmdir = ops::rmdir;
    operations.symlink = ops::symlink;
    operations.rename = ops::rename;
    operations.link = ops::link;
    operations.chmod = ops::chmod;
    operations.chown = ops::chown;
    operations.truncate = ops::truncate;
    operations.open = ops::open;
    operations.read = ops::read;
    operations.write = ops::write;
    operations.statfs = ops::statfs;
    operations.flush = ops::flush;
    operations.release = ops::release;
    operations.fsync = ops::fsync;
    operations.opendir = ops::opendir;
    operations.readdir = ops::readdir;
    operations.releasedir = ops::releasedir;
    operations.fsyncdir = ops::fsyncdir;
    operations.init = ops::init;
    operations.access = ops::access;
    operations.create = ops::create;
    operations.utimens = ops::utimens;

    // Only the options go to fuse_new; the mount point is given to fuse_mount.
    char* arguments[] = {argv[0], const_cast<char*>("-o"),
                         const_cast<char*>("fsname=migrador-powercut,subtype=powercut")};
    fuse_args args = FUSE_ARGS_INIT(3, arguments);
    fuse* fs = fuse_new(&args, &operations, sizeof operations, nullptr);
    if (!fs || fuse_mount(fs, argv[2]) != 0) {
        tell('x');
        return 3;
    }
    // The handlers make SIGTERM end fuse_loop, after which the folder is unmounted.
    fuse_set_signal_handlers(fuse_get_session(fs));
    tell('r');
    // The single-threaded loop serves one request at a time, so the journal's order is the order
    // in which changes took effect.
    const int result = fuse_loop(fs);
    fuse_remove_signal_handlers(fuse_get_session(fs));
    fuse_unmount(fs);
    fuse_destroy(fs);
    // Exit codes: 2 for bad usage or a folder or journal that will not open, 3 for a failed mount,
    // and 1 for a loop that ended in error.
    return result == 0 ? 0 : 1;
}
