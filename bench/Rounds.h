#pragma once

// How every benchmark takes its figures, on any system: a warm-up round that counts for
// nothing; then rounds in which ours and the peers take turns, the order reversed every other
// round; the ratio of ours to each peer taken within each round; the median printed with the
// smallest and the largest value.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Run {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

struct Contender {
    std::string name;
    // Untimed, before every timed run: removes what the last run left and writes out
    // what is pending, so that no contender pays for another's writes.
    std::function<void()> prepare;
    std::function<Run()> run;
};

struct Spread {
    double median, min, max;
};

inline Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

struct Comparison {
    std::vector<double> ours;
    std::vector<std::vector<double>> peers;  // seconds, per peer
    std::vector<std::vector<double>> ratios; // ours / peer within each round, per peer
    double oursPeakMiB = 0;
    bool ok = true;
};

// The rounds that are counted; a warm-up round runs before them.
inline int roundsFromEnvironment(int fallback) {
    const char* text = std::getenv("BENCH_ROUNDS");
    return text ? std::max(1, std::atoi(text)) : fallback;
}

inline Comparison compare(const Contender& ours, const std::vector<Contender>& peers, int rounds) {
    Comparison result;
    result.peers.resize(peers.size());
    result.ratios.resize(peers.size());
    std::vector<const Contender*> order{&ours};
    for (const auto& p : peers)
        order.push_back(&p);
    for (int round = 0; round <= rounds && result.ok; ++round) {
        std::vector<double> took(order.size());
        for (std::size_t turn = 0; turn < order.size(); ++turn) {
            const std::size_t who = round % 2 ? order.size() - 1 - turn : turn;
            if (order[who]->prepare)
                order[who]->prepare();
            const Run r = order[who]->run();
            if (!r.ok) {
                std::fprintf(stderr, "%s failed\n", order[who]->name.c_str());
                result.ok = false;
                break;
            }
            took[who] = r.seconds;
            if (who == 0 && round > 0)
                result.oursPeakMiB = std::max(result.oursPeakMiB, r.peakMiB);
        }
        if (round == 0 || !result.ok)
            continue;
        result.ours.push_back(took[0]);
        for (std::size_t p = 0; p < peers.size(); ++p) {
            result.peers[p].push_back(took[p + 1]);
            result.ratios[p].push_back(took[0] / took[p + 1]);
        }
    }
    return result;
}

inline const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

// Prints the times and the ratios, each as its median with the smallest and largest value.
// scale turns seconds into the unit named.
inline void print(const Comparison& c, const std::string& oursName,
                  const std::vector<Contender>& peers, double scale = 1, const char* unit = "s") {
    const auto line = [&](const std::string& name, const std::vector<double>& values, double k,
                          const char* u) {
        const Spread s = spread(values);
        std::printf("  %-36s %9.3f %-2s (min %.3f, max %.3f)\n", name.c_str(), s.median * k, u,
                    s.min * k, s.max * k);
    };
    std::printf("  %d rounds after a warm-up; median, then smallest and largest\n",
                static_cast<int>(c.ours.size()));
    line(oursName, c.ours, scale, unit);
    for (std::size_t p = 0; p < peers.size(); ++p)
        line(peers[p].name, c.peers[p], scale, unit);
    for (std::size_t p = 0; p < peers.size(); ++p)
        line("ratio ours / " + peers[p].name, c.ratios[p], 1, "");
    // Measured only where ours runs as a process of its own.
    if (c.oursPeakMiB > 0)
        std::printf("  %-36s %9.1f MiB\n", "peak memory of ours", c.oursPeakMiB);
}

inline double ratioMedian(const Comparison& c, std::size_t peer) {
    return spread(c.ratios[peer]).median;
}

inline void target(const std::string& what, bool met) {
    std::printf("  target: %s: %s\n", what.c_str(), verdict(met));
}

// A target on the median of the rounds' ratios of ours to one peer.
inline void ratioTarget(const Comparison& c, std::size_t peer, const std::string& what,
                        double limit) {
    const double r = ratioMedian(c, peer);
    char median[32];
    std::snprintf(median, sizeof median, " (median %.2f)", r);
    target(what + median, r <= limit);
}

} // namespace bench
