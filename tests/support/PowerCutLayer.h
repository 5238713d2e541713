#pragma once

// The file system of the tests' own (tests/tools/PowerCutFs.cpp), mounted over a folder for the
// length of one run: it logs what changes, can cut the power, fail a folder's flush or stall a
// read. Mounting it needs root and /dev/fuse.

#include "ChildProcess.h"
#include "Journal.h"
#include "TempFolder.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class PowerCutLayer {
public:
    // program is the layer's own; options are its: cut-after=N, failing-fsyncdir=K,
    // failing-fsync=K, plain-rename, stalled-read=OFFSET:MS. The folder backing holds what
    // mountpoint shows.
    PowerCutLayer(const std::string& program, const std::filesystem::path& backing,
                  const std::filesystem::path& mountpoint, const std::filesystem::path& journal,
                  const std::vector<std::string>& options);
    PowerCutLayer(const PowerCutLayer&) = delete;
    PowerCutLayer& operator=(const PowerCutLayer&) = delete;
    ~PowerCutLayer();

    bool mounted() const { return mounted_; }
    // Where the layer tells of the power cut, and of the stalled read as it begins.
    int notices() const { return notices_; }
    // Waits up to the time given for the stalled read to begin; whether it did.
    bool stallBegun(std::chrono::milliseconds wait) const;

    // Unmounts the layer, and hands back what it logged.
    std::vector<journal::Record> unmount();

private:
    std::filesystem::path mountpoint_, journal_;
    std::optional<ChildProcess> process_;
    int notices_ = -1;
    bool mounted_ = false;
};

// The layer mounted over a folder for the length of a test, with what lies below it and its
// journal in temporary folders of their own.
struct LayeredFolder {
    LayeredFolder(const std::string& program, const std::filesystem::path& mountpoint,
                  const std::vector<std::string>& options)
        : layer(program, backing.path(), mountpoint, journal / "journal", options) {}

    TempFolder backing, journal;
    PowerCutLayer layer;
};
