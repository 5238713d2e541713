#pragma once

// What some tests need of the machine beyond a plain user's rights. scripts/test tries each
// on the machine once and names those it found in MIGRATOR_MACHINE_CAN, so that a test that
// skips for want of one can tell a machine that lacks it from a fault that kept it from
// running.

#include <gtest/gtest.h>

#include <string_view>

enum class Capability {
    root,            // the tests run as root
    mount,           // a tmpfs and a read-only bind mount, in a mount namespace of their own
    loopMount,       // an XFS image with shared blocks, mounted from a loop device
    fuse,            // a FUSE file system mounted on /dev/fuse
    otherFileSystem, // /dev/shm, writable, on another file system than the temporary folder
    xServer,         // an X server of the tests' own (Xvfb) with the XTEST extension
    wine,            // a 32-bit Windows program started under Wine
    seccomp,         // a process filters its own system calls, answering them with an error
};

// The name scripts/test gives it in MIGRATOR_MACHINE_CAN.
std::string_view nameOf(Capability capability);

// Whether a test may not skip for want of capability: CI is true and scripts/test found it
// on this machine, so that only a fault could keep the test from running.
bool mustRun(Capability capability);

// Skips the test for want of capability, saying why; fails it where mustRun holds.
#define SKIP_WITHOUT(capability, reason)                                                           \
    do {                                                                                           \
        if (mustRun(capability))                                                                   \
            FAIL() << "scripts/test found that this machine can " << nameOf(capability)            \
                   << ", yet the test would skip: " << (reason);                                   \
        GTEST_SKIP() << (reason);                                                                  \
    } while (false)
