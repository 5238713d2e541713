// The tool's copy of one file against the durable copies a user would reach for, cp
// followed by sync of the copy and dd with conv=fsync, and against plain cp, which leaves
// its data in the page cache, as the price of durability. Two series: a source in the page
// cache, as a database in use a moment ago may be, and a source still on the disk, as a
// customer's database written over months is. For the second, every cache is dropped before
// each timed run where the benchmark runs as root; elsewhere the source alone is evicted. An
// earlier build of the copy, where one is named, runs as one more peer, so that a change is
// measured against what it replaces in the same run.
//
//   copy-bench COPY_FILE FOLDER SIZE_MIB [EARLIER_COPY_FILE]

#include "BenchSupport.h"

#include <string>

namespace {

struct Series {
    bool cold;
    const char* title;
    std::function<void()> makeReady; // the source's state before each timed run
};

} // namespace

int main(int argc, char** argv) {
    // Line by line, so that the figures show as they come, in order with what the
    // programs run print.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s COPY_FILE FOLDER SIZE_MIB [EARLIER_COPY_FILE]\n", argv[0]);
        return 2;
    }
    const std::string copyFile = argv[1];
    const std::string folder = argv[2];
    const std::size_t mib = std::strtoull(argv[3], nullptr, 10);
    const std::string earlier = argc == 5 ? argv[4] : "";
    const std::size_t size = mib << 20;
    const int rounds = bench::roundsFromEnvironment(9);

    std::printf("== copy of a %zu MiB file\n", mib);
    // The source and one copy at a time, and room to spare for the file system.
    const double needed = 2.0 * size + (512 << 20);
    if (bench::freeBytes(folder) < needed) {
        std::printf("  skipped: %.1f GiB free in %s, %.1f GiB needed\n",
                    bench::freeBytes(folder) / (1 << 30), folder.c_str(), needed / (1 << 30));
        return 0;
    }
    const std::string source = folder + "/source.gdb";
    const std::string copy = folder + "/copy.fdb";
    if (!bench::writePattern(source, size)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }

    const std::string cannotDrop = bench::dropCaches();
    bool sourceReady = true;
    const Series series[] = {
        {false, "source in the page cache",
         [&] { sourceReady = bench::readThrough(source) && sourceReady; }},
        {true,
         cannotDrop.empty() ? "source on the disk: every cache dropped before each run"
                            : "source on the disk: the source evicted before each run",
         [&] {
             sourceReady =
                 (cannotDrop.empty() ? bench::dropCaches().empty() : bench::evict(source)) &&
                 sourceReady;
         }},
    };
    if (!cannotDrop.empty())
        std::printf("  the caches cannot be dropped here (%s): only the source is evicted, with "
                    "posix_fadvise after an fsync\n",
                    cannotDrop.c_str());

    int code = 0;
    for (const Series& s : series) {
        std::printf("-- %s\n", s.title);
        // No contender pays for another's writes, and each finds the source as the series
        // says: read into the cache anew where the last contender let it go.
        const auto fresh = [&] {
            ::unlink(copy.c_str());
            ::sync();
            s.makeReady();
        };
        const bench::Contender ours{"ours", fresh, [&] {
                                        return bench::run({copyFile, source, copy});
                                    }};
        std::vector<bench::Contender> peers{
            {"cp + sync FILE", fresh,
             [&] {
                 return bench::runInTurn({{"cp", source, copy}, {"sync", copy}});
             }},
            {"dd bs=1M conv=fsync", fresh,
             [&] {
                 return bench::run(
                     {"dd", "if=" + source, "of=" + copy, "bs=1M", "conv=fsync", "status=none"});
             }},
            {"cp (not durable)", fresh,
             [&] {
                 return bench::run({"cp", source, copy});
             }},
        };
        if (!earlier.empty())
            peers.push_back({"earlier copy-file", fresh, [&] {
                                 return bench::run({earlier, source, copy});
                             }});
        const bench::Comparison c = bench::compare(ours, peers, rounds);
        if (!c.ok || !sourceReady) {
            if (!sourceReady)
                std::fprintf(stderr, "cannot make the source ready for this series\n");
            code = 1;
            break;
        }
        bench::print(c, "ours", peers);
        if (!earlier.empty()) {
            // The earlier build against the same yardstick, round by round, as the targets
            // below read ours.
            std::vector<double> ratios;
            for (std::size_t round = 0; round < c.ours.size(); ++round)
                ratios.push_back(c.peers.back()[round] / c.peers[0][round]);
            const bench::Spread r = bench::spread(ratios);
            std::printf("  %-36s %9.3f    (min %.3f, max %.3f)\n", "ratio earlier / cp + sync FILE",
                        r.median, r.min, r.max);
        }
        if (!s.cold && mib == 1024)
            bench::ratioTarget(c, 0, "ours <= 0.75 of cp + sync FILE at 1 GiB", 0.75);
        if (s.cold && (mib == 1024 || mib == 4096))
            bench::ratioTarget(
                c, 0, "ours no slower than cp + sync FILE at " + std::to_string(mib >> 10) + " GiB",
                1.0);
        bench::target("peak memory of ours below 8 MiB", c.oursPeakMiB < 8);
    }
    ::unlink(copy.c_str());
    ::unlink(source.c_str());
    return code;
}
