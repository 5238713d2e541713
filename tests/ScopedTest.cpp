// The owner of what the system hands out, on the system's own resources: a file's kernel
// handle on Windows, its descriptor on POSIX. Whether a value is still open is asked of the
// system, so a close too many or too few shows.

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#ifdef _WIN32
#include "platform/win32/Handles.h"
#else
#include "platform/posix/Handles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
using Owner = platform::win32::ScopedHandle;

HANDLE openFile(const fs::path& file) {
    return CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       0, nullptr);
}

bool isOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

void closeRaw(HANDLE handle) {
    CloseHandle(handle);
}
#else
using Owner = platform::posix::FileDescriptor;

int openFile(const fs::path& file) {
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

void closeRaw(int fd) {
    ::close(fd);
}
#endif

using Value = Owner::Type;

// What an owner that holds a does, given b open too: whether a is open afterwards, and which
// the owner holds. Nothing is opened between the step and the checks, so a number that the
// system hands out again cannot pass for one still open.
struct Step {
    const char* what;
    std::function<void(Owner& owner, Value a, Value b)> step;
    bool aOpen;
    char holds; // 'a', 'b', or '-' for nothing
};

const Step steps[] = {
    {"reset to what it holds keeps it open", [](Owner& o, Value, Value) { o.reset(o.get()); }, true,
     'a'},
    {"reset to another gives the first back", [](Owner& o, Value, Value b) { o.reset(b); }, false,
     'b'},
    {"reset to nothing gives it back", [](Owner& o, Value, Value) { o.reset(); }, false, '-'},
    {"release lets go without giving back",
     [](Owner& o, Value a, Value) { EXPECT_EQ(o.release(), a); }, true, '-'},
    {"a move gives back what the target held", [](Owner& o, Value, Value b) { o = Owner(b); },
     false, 'b'},
    {"a move onto itself keeps it",
     [](Owner& o, Value, Value) {
         Owner& same = o;
         o = std::move(same);
     },
     true, 'a'},
    {"receive gives back what it held before the system writes",
     [](Owner& o, Value, Value b) { *o.receive() = b; }, false, 'b'},
};

TEST(ScopedTest, EachStepGivesBackExactlyWhatItNoLongerKeeps) {
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        TempFolder folder;
        const Value a = openFile(folder / "a");
        const Value b = openFile(folder / "b");
        ASSERT_TRUE(isOpen(a) && isOpen(b));
        {
            Owner owner(a);
            s.step(owner, a, b);
            EXPECT_EQ(isOpen(a), s.aOpen);
            EXPECT_TRUE(isOpen(b));
            EXPECT_EQ(owner.valid(), s.holds != '-');
            EXPECT_EQ(static_cast<bool>(owner), owner.valid());
            if (s.holds != '-') {
                EXPECT_EQ(owner.get(), s.holds == 'a' ? a : b);
            }
            // What the step left open and the owner does not hold is the test's to close.
            if (s.aOpen && s.holds != 'a')
                closeRaw(a);
            if (s.holds != 'b')
                closeRaw(b);
        }
        // The owner gave back what it held when it went.
        EXPECT_FALSE(isOpen(a));
        EXPECT_FALSE(isOpen(b));
    }
}

TEST(ScopedTest, AMoveLeavesTheSourceEmptyAndOneOwnerToGiveBack) {
    TempFolder folder;
    const Value a = openFile(folder / "a");
    {
        Owner from(a);
        const Owner to(std::move(from));
        EXPECT_FALSE(from.valid());
        EXPECT_EQ(from.get(), Owner().get());
        EXPECT_EQ(to.get(), a);
    }
    EXPECT_FALSE(isOpen(a));
}

#ifdef _WIN32
TEST(ScopedTest, AKernelHandleHoldsNothingByNullOrInvalidValue) {
    EXPECT_FALSE(Owner().valid());
    EXPECT_FALSE(Owner(nullptr).valid());
    EXPECT_FALSE(Owner(INVALID_HANDLE_VALUE).valid());
}

// A file made only to be there: the handle is closed before the call returns, so the file can
// at once be opened by one that shares it with nobody.
TEST(ScopedTest, CloseAtOnceClosesWhatWasMadeAndTellsWhetherItWas) {
    TempFolder folder;
    const fs::path file = folder / "made";
    const auto create = [&] {
        return CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    };
    EXPECT_TRUE(platform::win32::closeAtOnce(create()));
    EXPECT_TRUE(fs::exists(file));
    const Owner alone(
        CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(alone.valid()) << "the made file is still open";
    EXPECT_FALSE(platform::win32::closeAtOnce(create())) << "made twice";
}
#else
TEST(ScopedTest, ADescriptorOfMinusOneHoldsNothing) {
    EXPECT_FALSE(Owner().valid());
    EXPECT_EQ(Owner().get(), -1);
    EXPECT_FALSE(Owner(-1).valid());
}

// closedir gives back the descriptor under the listing too.
TEST(ScopedTest, AFolderListingClosesItsDescriptor) {
    TempFolder folder;
    int fd = -1;
    {
        const platform::posix::FolderListing listing(::opendir(folder.path().c_str()));
        ASSERT_TRUE(listing.valid());
        fd = ::dirfd(listing.get());
        ASSERT_TRUE(isOpen(fd));
    }
    EXPECT_FALSE(isOpen(fd));
    EXPECT_FALSE(platform::posix::FolderListing(::opendir((folder / "missing").c_str())).valid());
}
#endif

} // namespace
