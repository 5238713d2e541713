/*
 * Starts the layer program as a child that mounts the file system, and talks to it through a pipe
 * whose write end's number it passes as an argument. The layer writes one byte per notice: 'r'
 * counts as mounted, 's' as a stalled read begun. The constructor blocks on the first byte to set
 * mounted_, stallBegun reads later ones, and unmount stops the child, detaches the mount and reads
 * back the journal.
 */
#include "PowerCutLayer.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

PowerCutLayer::PowerCutLayer(const std::string& program, const fs::path& backing,
                             const fs::path& mountpoint, const fs::path& journal,
                             const std::vector<std::string>& options)
    : mountpoint_(mountpoint), journal_(journal) {
    int notices[2];
    // When the pipe cannot be made no child starts: notices_ stays -1 and mounted_ false.
    if (::pipe(notices) != 0)
        return;
    std::vector<std::string> command = {program, backing.string(), mountpoint.string(),
                                        journal.string(), std::to_string(notices[1])};
    command.insert(command.end(), options.begin(), options.end());
    process_.emplace(ChildProcess::Start{
        .argv = command, .folder = "/", .keepFd = notices[1], .output = journal.string() + ".log"});
    ::close(notices[1]);
    // The parent's write end is closed first, so a layer that dies before writing leaves read with
    // end of file rather than blocking for good.
    notices_ = notices[0];
    ::fcntl(notices_, F_SETFD, FD_CLOEXEC);
    char notice = 0;
    // Any byte other than 'r', or none at all, counts as not mounted.
    mounted_ = ::read(notices_, &notice, 1) == 1 && notice == 'r';
}

PowerCutLayer::~PowerCutLayer() {
    // The journal it returns is dropped here.
    unmount();
    if (notices_ >= 0)
        ::close(notices_);
}

std::vector<journal::Record> PowerCutLayer::unmount() {
    // Only the first call stops the layer; later ones just read the journal again.
    if (process_) {
        process_->kill(SIGTERM);
        process_.reset();
        ::umount2(mountpoint_.c_str(), MNT_DETACH);
    }
    return journal::read(journal_);
}

bool PowerCutLayer::stallBegun(std::chrono::milliseconds wait) const {
    pollfd notice{notices_, POLLIN, 0};
    char what = 0;
    // With notices_ at -1 the poll is never made. A byte other than 's' is still consumed and
    // gives false.
    return notices_ >= 0 && ::poll(&notice, 1, static_cast<int>(wait.count())) == 1 &&
           ::read(notices_, &what, 1) == 1 && what == 's';
}
