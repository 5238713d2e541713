// The whole migration as a user runs it: the shipped executable, beside a sample
// installation whose database is of the size given, started as a shell starts it on an X
// server of the benchmark's own. The benchmark's own X client plays the user: it gives the
// window the keyboard focus, as a window manager would, presses Enter on the focused
// "Iniciar" button and Enter again on the closing box, as real X input through the XTEST
// extension. The time runs from the start of the process to its end, against cp followed
// by sync of the same database.
//
//   run-bench FOLDER SIZE_MIB

#include "BenchSupport.h"
#include "ExpectedTexts.h"
#include "Installation.h"
#include "XServer.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

const std::string mainCaption = utf8(expected::caption);
constexpr auto patience = std::chrono::seconds(120);

// Where the time of one run goes: from the start to the main window shown, from the press
// to the box shown, and from the answer to the end.
struct Phases {
    std::vector<double> shown, ran, ended;
};

// One run of the tool: the press when the main window shows, the answer when the box does.
bench::Run runTool(XServer& x, const fs::path& exe, const std::vector<std::string>& env,
                   Phases& phases) {
    const auto start = std::chrono::steady_clock::now();
    auto pressedAt = start, answeredAt = start;
    ChildProcess tool({.argv = {exe.string()},
                       .env = env,
                       .folder = exe.parent_path(),
                       .output = "/dev/null",
                       .outputTakesErrors = false});
    bool pressed = false, answered = false;
    while (!answered) {
        const auto window = x.nextWindow();
        if (!window)
            break;
        if (!pressed && window->second == mainCaption) {
            pressedAt = std::chrono::steady_clock::now();
            x.pressEnter(window->first);
            pressed = true;
        } else if (pressed) {
            answeredAt = std::chrono::steady_clock::now();
            x.pressEnter(window->first);
            answered = true;
        }
    }
    if (!answered)
        return {};
    const bench::Run run = bench::finish(tool);
    phases.shown.push_back(bench::seconds(pressedAt - start));
    phases.ran.push_back(bench::seconds(answeredAt - pressedAt));
    phases.ended.push_back(run.seconds - bench::seconds(answeredAt - start));
    return run;
}

} // namespace

int main(int argc, char** argv) {
    // Line by line, so that the figures show as they come, in order with what the
    // programs run print.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE_MIB\n", argv[0]);
        return 2;
    }
    const fs::path migrador = MIGRADOR;
    const std::string folder = fs::absolute(argv[1]).string();
    const std::size_t mib = std::strtoull(argv[2], nullptr, 10);
    const int rounds = bench::roundsFromEnvironment(9);

    std::printf("== the whole run on a %zu MiB database: the executable from start to end\n", mib);
    const double needed = 2.0 * (mib << 20) + (512 << 20);
    if (bench::freeBytes(folder) < needed) {
        std::printf("  skipped: %.1f GiB free in %s, %.1f GiB needed\n",
                    bench::freeBytes(folder) / (1 << 30), folder.c_str(), needed / (1 << 30));
        return 0;
    }
    XServer x(patience);
    if (!x.running() || !x.canPressEnter()) {
        std::fprintf(stderr, "no Xvfb with the XTEST extension to run the tool on\n");
        return 1;
    }

    // A user's session: the display, and a runtime folder of the user's own.
    std::vector<std::string> with{"DISPLAY=" + x.display()};
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const fs::path runtime = fs::path(folder) / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        with.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    }
    const auto env = environmentWith(with, {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});

    // Written once and linked into each round's installation: the run renames it and
    // copies it, as cp copies it.
    ::setenv("TMPDIR", folder.c_str(), 1);
    const std::string master = folder + "/master.gdb";
    const std::string peer = folder + "/peer.fdb";
    if (!bench::writePattern(master, mib << 20)) {
        std::fprintf(stderr, "cannot write %s\n", master.c_str());
        return 1;
    }
    std::unique_ptr<Installation> suite;
    Phases phases;
    const bench::Contender ours{"ours",
                                [&] {
                                    suite.reset();
                                    suite = std::make_unique<Installation>();
                                    suite->addModules(true, true, true);
                                    suite->linkDatabase(master);
                                    suite->addAllSettings(suite->databasePath());
                                    fs::copy_file(migrador, suite->folder / "migrador");
                                    ::sync();
                                },
                                [&] {
                                    bench::Run run =
                                        runTool(x, suite->folder / "migrador", env, phases);
                                    run.ok = run.ok && suite->exists(Installation::newDatabaseName);
                                    return run;
                                }};
    const std::vector<bench::Contender> peers{
        {"cp + sync FILE",
         [&] {
             ::unlink(peer.c_str());
             ::sync();
         },
         [&] {
             return bench::runInTurn({{"cp", master, peer}, {"sync", peer}});
         }}};
    const bench::Comparison c = bench::compare(ours, peers, rounds);
    suite.reset();
    ::unlink(peer.c_str());
    ::unlink(master.c_str());
    if (!c.ok)
        return 1;
    bench::print(c, "whole run, ours", peers);
    if (mib == 1024)
        bench::ratioTarget(c, 0, "whole run <= 0.85 of cp + sync FILE at 1 GiB", 0.85);
    if (mib == 1) {
        const double fixed = bench::spread(c.ours).median * 1000;
        std::printf("  fixed part (start-up, first paint, settings, box, shut-down): %.1f ms\n",
                    fixed);
        // The warm-up round is not counted.
        const auto part = [](const char* what, std::vector<double> values) {
            values.erase(values.begin());
            const bench::Spread s = bench::spread(values);
            std::printf("    %-34s %6.1f ms (min %.1f, max %.1f)\n", what, s.median * 1000,
                        s.min * 1000, s.max * 1000);
        };
        part("start to the window shown", phases.shown);
        part("press to the box shown", phases.ran);
        part("answer to the end of the process", phases.ended);
        bench::target("fixed part <= 60 ms", fixed <= 60);
    }
    bench::target("peak memory of the run below 40 MiB", c.oursPeakMiB < 40);
    return 0;
}
