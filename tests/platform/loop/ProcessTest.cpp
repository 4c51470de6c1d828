#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"

namespace loop = platform::loop;
using loop::OutputMode;
using loop::ProcessOptions;
using loop::StdinMode;

namespace {

ProcessOptions sh(const std::string& script) {
    ProcessOptions o;
    o.executable = "/bin/sh";
    o.args = {"-c", script};
    o.env = {{"PATH", "/usr/bin:/bin"}};
    return o;
}

std::string processTempDir() {
    char tmpl[] = "/tmp/mv-loop-XXXXXX";
    return mkdtemp(tmpl);
}

std::string readAll(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct Collected {
    std::string out, err;
    bool outEof = false, errEof = false;
    std::optional<loop::Termination> term;
    std::vector<std::string> order;

    void attach(loop::Process& p) {
        p.onStdout([this](std::string_view c) {
            if (c.empty()) { outEof = true; order.push_back("out-eof"); }
            out.append(c);
        });
        p.onStderr([this](std::string_view c) {
            if (c.empty()) { errEof = true; order.push_back("err-eof"); }
            err.append(c);
        });
        p.onExit([this](loop::Termination t) { term = t; order.push_back("exit"); });
    }
    bool waitAll(double s = 20) {
        return loop::RunLoop::main().runUntil([this] { return term && outEof && errEof; }, s);
    }
};

}  // namespace

TEST(Process, SeveralMebibytesOnBothPipesDoNotDeadlock) {
    // stderr first: a reader that drains stdout to its end before looking at stderr would hang here.
    auto o = sh("head -c 3145728 /dev/zero | tr '\\0' e >&2; head -c 5242880 /dev/zero | tr '\\0' o");
    loop::Process p;
    Collected c;
    c.attach(p);
    ASSERT_TRUE(p.start(o)) << p.launchError();
    ASSERT_TRUE(c.waitAll());
    EXPECT_EQ(c.err.size(), 3145728u);
    EXPECT_EQ(c.out.size(), 5242880u);
    EXPECT_EQ(c.term->status(), 0);

    auto r = loop::Process::run(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.size(), 3145728u);
    EXPECT_EQ(r.out.size(), 5242880u);
    EXPECT_EQ(r.out.find_first_not_of('o'), std::string::npos);
}

TEST(Process, TheChildSeesOnlyItsThreeStandardDescriptors) {
    // Descriptors of ours that would survive exec: plain open() and pipe() without close-on-exec.
    int leaky = open("/dev/null", O_RDONLY);
    int leakyPipe[2];
    ASSERT_EQ(pipe(leakyPipe), 0);
    ASSERT_GE(leaky, 0);
    auto o = sh("ls /proc/$$/fd");
    for (auto stdinMode : {StdinMode::null, StdinMode::pipe}) {
        o.stdinMode = stdinMode;
        auto r = loop::Process::run(o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "0\n1\n2\n");

        loop::Process p;
        Collected c;
        c.attach(p);
        ASSERT_TRUE(p.start(o));
        ASSERT_TRUE(c.waitAll());
        EXPECT_EQ(c.out, "0\n1\n2\n");
    }
    close(leaky);
    close(leakyPipe[0]);
    close(leakyPipe[1]);
}

TEST(Process, ExitCodesAndSignalsAreToldApartWithSignalsNegated) {
    struct Case {
        std::string script;
        bool signaled;
        int code;
        int status;
    } cases[] = {
        {"exit 0", false, 0, 0},
        {"exit 3", false, 3, 3},
        {"exit 255", false, 255, 255},
        {"kill -9 $$", true, 9, -9},
        {"kill -INT $$", true, 2, -2},
        {"kill -TERM $$", true, 15, -15},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.script);
        loop::Process p;
        Collected c;
        c.attach(p);
        ASSERT_TRUE(p.start(sh(k.script)));
        ASSERT_TRUE(c.waitAll());
        EXPECT_EQ(c.term->signaled, k.signaled);
        EXPECT_EQ(c.term->code, k.code);
        EXPECT_EQ(c.term->status(), k.status);
        EXPECT_EQ(loop::Process::run(sh(k.script)).status, k.status);
    }
}

TEST(Process, InterruptTerminateAndKillReachTheChild) {
    struct Case {
        bool (loop::Process::*send)();
        int status;
    } cases[] = {{&loop::Process::interrupt, -2}, {&loop::Process::terminate, -15}, {&loop::Process::kill, -9}};
    for (auto& k : cases) {
        loop::Process p;
        Collected c;
        c.attach(p);
        auto o = sh("exec sleep 30");
        ASSERT_TRUE(p.start(o));
        EXPECT_TRUE(p.isRunning());
        EXPECT_GT(p.pid(), 1);
        EXPECT_TRUE((p.*k.send)());
        ASSERT_TRUE(c.waitAll());
        EXPECT_EQ(c.term->status(), k.status);
        EXPECT_FALSE(p.isRunning());
        EXPECT_FALSE(p.kill());   // gone: nothing to signal, and never a recycled pid
    }
}

TEST(Process, TheEnvironmentIsExactlyTheOneGiven) {
    setenv("MV_SHOULD_NOT_LEAK", "1", 1);
    ProcessOptions o;
    o.executable = "/usr/bin/env";
    EXPECT_EQ(loop::Process::run(o).out, "");
    o.env = {{"B", "two words"}, {"A", "1"}, {"EMPTY", ""}};
    EXPECT_EQ(loop::Process::run(o).out, "A=1\nB=two words\nEMPTY=\n");
    unsetenv("MV_SHOULD_NOT_LEAK");
}

TEST(Process, ArgumentsAreExactAndNeverGoThroughAShell) {
    ProcessOptions o;
    o.executable = "/bin/echo";
    o.args = {"$HOME", "a b", "; rm -rf /", "", "'q'"};
    EXPECT_EQ(loop::Process::run(o).out, "$HOME a b ; rm -rf /  'q'\n");
    auto s = sh("printf '%s|' \"$0\" \"$@\"");
    s.args.push_back("zero");
    s.args.push_back("one");
    EXPECT_EQ(loop::Process::run(s).out, "zero|one|");
}

TEST(Process, RunsInTheGivenFolder) {
    auto dir = processTempDir();
    ProcessOptions o;
    o.executable = "/bin/pwd";
    o.cwd = dir;
    EXPECT_EQ(loop::Process::run(o).out, dir + "\n");
    rmdir(dir.c_str());
}

TEST(Process, ALaunchFailureIsDistinctFromAnExit) {
    ProcessOptions o;
    o.executable = "/nonexistent/tool";
    auto r = loop::Process::run(o);
    EXPECT_EQ(r.status, -1);
    EXPECT_FALSE(r.launched());
    EXPECT_NE(r.launchError.find("No such file"), std::string::npos) << r.launchError;
    EXPECT_TRUE(r.out.empty());

    loop::Process p;
    EXPECT_FALSE(p.start(o));
    EXPECT_FALSE(p.launchError().empty());
    EXPECT_FALSE(p.isRunning());

    o.executable = "/etc/hostname";   // not executable
    EXPECT_EQ(loop::Process::run(o).status, -1);
    o = sh("true");
    o.cwd = "/nonexistent/folder";
    EXPECT_EQ(loop::Process::run(o).status, -1);
}

TEST(Process, StdinFromTheNullDeviceOrWrittenThenClosed) {
    auto cat = sh("cat; echo end");
    EXPECT_EQ(loop::Process::run(cat).out, "end\n");

    cat.stdinMode = StdinMode::pipeWriteClose;
    cat.stdinData = std::string(2 << 20, 'x');   // far more than a pipe holds
    auto r = loop::Process::run(cat);
    EXPECT_EQ(r.out.size(), (2u << 20) + 4);

    loop::Process p;
    Collected c;
    c.attach(p);
    ASSERT_TRUE(p.start(cat));
    ASSERT_TRUE(c.waitAll());
    EXPECT_EQ(c.out.size(), (2u << 20) + 4);
}

TEST(Process, AStdinPipeStaysOpenUntilClosed) {
    auto o = sh("read line; echo \"got $line\"; cat >/dev/null; echo closed");
    o.stdinMode = StdinMode::pipe;
    loop::Process p;
    Collected c;
    c.attach(p);
    ASSERT_TRUE(p.start(o));
    EXPECT_TRUE(p.writeStdin("hello\n"));
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return c.out == "got hello\n"; }, 10));
    EXPECT_FALSE(c.term);
    p.closeStdin();
    ASSERT_TRUE(c.waitAll());
    EXPECT_EQ(c.out, "got hello\nclosed\n");
}

TEST(Process, WritingToAChildThatStoppedReadingIsNoDeath) {
    auto o = sh("exec true");
    o.stdinMode = StdinMode::pipeWriteClose;
    o.stdinData = std::string(1 << 20, 'z');
    EXPECT_EQ(loop::Process::run(o).status, 0);
    loop::Process p;
    Collected c;
    c.attach(p);
    ASSERT_TRUE(p.start(o));
    ASSERT_TRUE(c.waitAll());
    EXPECT_EQ(c.term->status(), 0);
}

TEST(Process, TheChildStartsWithDefaultSignalDispositions) {
    // Our SIGPIPE is ignored; the child's must not be, or `tool | head` pipelines misbehave.
    // (Only the classic signals: the C library keeps real-time ones of its own.)
    auto r = loop::Process::run(sh("grep -E '^Sig(Ign|Blk)' /proc/self/status"));
    auto mask = [&](const std::string& key) {
        auto at = r.out.find(key + ":\t");
        return at == std::string::npos ? ~0ull : std::stoull(r.out.substr(at + key.size() + 2, 16), nullptr, 16);
    };
    EXPECT_EQ(mask("SigIgn") & 0x7fffffffull, 0u) << r.out;
    EXPECT_EQ(mask("SigBlk") & 0x7fffffffull, 0u) << r.out;
}

TEST(Process, OutputCanBeAppendedToALogFileAndStderrCanShareStdout) {
    auto dir = processTempDir();
    std::string log = dir + "/daemon.log";
    {
        std::ofstream f(log);
        f << "earlier\n";
    }
    int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The shell's own descriptors, listed without a pipeline: a pipe the shell holds for one would be counted.
    auto o = sh("echo out; echo err >&2; ls /proc/$$/fd");
    o.stdoutMode = OutputMode::fd;
    o.stdoutFd = fd;
    o.stderrMode = OutputMode::toStdout;
    loop::Process p;
    bool done = false;
    p.onExit([&](loop::Termination) { done = true; });
    ASSERT_TRUE(p.start(o));
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return done; }, 10));
    close(fd);
    EXPECT_EQ(readAll(log), "earlier\nout\nerr\n0\n1\n2\n");

    auto shared = sh("echo a; echo b >&2; echo c");
    shared.stderrMode = OutputMode::toStdout;
    auto r = loop::Process::run(shared);
    EXPECT_EQ(r.out, "a\nb\nc\n");
    shared.stdoutMode = OutputMode::null;
    shared.stderrMode = OutputMode::null;
    r = loop::Process::run(shared);
    EXPECT_EQ(r.out + r.err, "");
    unlink(log.c_str());
    rmdir(dir.c_str());
}

TEST(Process, OutputReadableAtTheEndComesBeforeTheExit) {
    loop::Process p;
    Collected c;
    c.attach(p);
    ASSERT_TRUE(p.start(sh("printf 'last words'")));
    ASSERT_TRUE(c.waitAll());
    EXPECT_EQ(c.out, "last words");
    ASSERT_EQ(c.order.size(), 3u);
    EXPECT_EQ(c.order.back(), "exit");
}

TEST(Process, ATimeLimitKillsOnTheClock) {
    for (bool pidfd : {true, false}) {
        SCOPED_TRACE(pidfd ? "pidfd" : "no pidfd: the end is polled for");
        std::optional<loop::testing::WithoutPidfd> oldKernel;
        if (!pidfd) oldKernel.emplace();
        loop::ManualClock clock;
        auto o = sh("exec sleep 30");
        o.timeLimit = 5;
        loop::Process p;
        Collected c;
        c.attach(p);
        ASSERT_TRUE(p.start(o));
        clock.advance(4.9);
        EXPECT_FALSE(loop::RunLoop::main().runUntil([&] { return bool(c.term); }, 0.05));
        clock.advance(0.1);
        // Without a pidfd the end shows at the next poll, on the clock.
        ASSERT_TRUE(loop::RunLoop::main().runUntil([&] {
            if (!c.term) clock.advance(0.05);
            return c.term && c.outEof && c.errEof;
        }, 20));
        EXPECT_EQ(c.term->status(), -9);
    }
}

TEST(Process, ASynchronousRunWithATimeLimitGivesUp) {
    auto o = sh("exec sleep 30");
    o.timeLimit = 0.2;
    auto r = loop::Process::run(o);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, -9);
}

TEST(Process, AnAbandonedChildKeepsRunningAndIsReaped) {
    pid_t pid;
    auto dir = processTempDir();
    {
        loop::Process p;
        ASSERT_TRUE(p.start(sh("sleep 0.1; touch " + dir + "/done")));
        pid = p.pid();
    }
    struct stat st;
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return stat((dir + "/done").c_str(), &st) == 0; }, 10));
    // Reaped by the run loop: no zombie stays behind.
    EXPECT_TRUE(loop::RunLoop::main().runUntil([&] {
        return access(("/proc/" + std::to_string(pid)).c_str(), F_OK) != 0;
    }, 10));
    unlink((dir + "/done").c_str());
    rmdir(dir.c_str());
}

namespace {

// Gone, or a zombie waiting for whoever adopted it.
bool processEnded(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(f, stat)) return true;
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

pid_t pidIn(const std::string& path) {
    pid_t pid = 0;
    loop::RunLoop::main().runUntil([&] {
        pid = pid_t(std::atoi(readAll(path).c_str()));
        return pid > 0;
    }, 10);
    return pid;
}

struct OneShotOutcome {
    std::optional<loop::ProcessResult> result;
    bool wait(double s = 20) { return loop::RunLoop::main().runUntil([this] { return result.has_value(); }, s); }
    loop::OneShot::Done done() {
        return [this](loop::ProcessResult r) { result = std::move(r); };
    }
};

}  // namespace

// A grandchild that keeps the pipes open after the child has answered and ended delays nothing, and the
// answer is whole; both ways of collecting.
TEST(Process, AnAnswerIsTakenWhenTheChildEndsThoughAGrandchildHoldsThePipes) {
    auto dir = processTempDir();
    auto o = sh("sleep 60 & echo $! > " + dir + "/grandchild; printf '{\"ok\":true}'; printf note >&2");
    const auto began = std::chrono::steady_clock::now();
    auto r = loop::Process::run(o);
    EXPECT_EQ(r.out, "{\"ok\":true}");
    EXPECT_EQ(r.err, "note");
    EXPECT_EQ(r.status, 0);

    OneShotOutcome shot;
    loop::OneShot::start(o, shot.done());
    ASSERT_TRUE(shot.wait());
    EXPECT_EQ(shot.result->out, "{\"ok\":true}");
    EXPECT_EQ(shot.result->err, "note");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), 30);
    EXPECT_EQ(loop::OneShot::running(), 0u);
    ::kill(pidIn(dir + "/grandchild"), SIGKILL);
    unlink((dir + "/grandchild").c_str());
    rmdir(dir.c_str());
}

TEST(Process, CollectedOutputPastItsCapIsNoAnswer) {
    struct Case { const char* name; std::string script; bool outOver, errOver; size_t out, err; };
    const std::vector<Case> cases = {
        {"under the cap", "head -c 1000 /dev/zero; head -c 10 /dev/zero >&2", false, false, 1000, 10},
        {"exactly the cap", "head -c 4096 /dev/zero", false, false, 4096, 0},
        {"one byte over: dropped whole", "head -c 4097 /dev/zero", true, false, 0, 0},
        {"an answer without end is ended", "exec yes", true, false, 0, 0},
        {"error output keeps its head", "head -c 9000 /dev/zero >&2; printf ok", false, true, 2, 4096},
    };
    for (bool oneShot : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (oneShot ? " (one-shot)" : " (run)"));
            auto o = sh(c.script);
            o.outputCap = 4096;
            loop::ProcessResult r;
            if (oneShot) {
                OneShotOutcome shot;
                loop::OneShot::start(o, shot.done());
                ASSERT_TRUE(shot.wait());
                r = *shot.result;
            } else {
                r = loop::Process::run(o);
            }
            EXPECT_EQ(r.outOverCap, c.outOver);
            EXPECT_EQ(r.errOverCap, c.errOver);
            EXPECT_EQ(r.out.size(), c.out);
            EXPECT_EQ(r.err.size(), c.err);
            EXPECT_FALSE(r.timedOut);
        }
    }
}

// The time limit is total and on the clock; it ends the child's whole group, a grandchild too.
TEST(Process, AOneShotThatNeverEndsIsEndedWithItsGroupOnTheClock) {
    for (double grace : {0.0, 3.0}) {
        SCOPED_TRACE(grace > 0 ? "terminated, then killed" : "killed");
        auto dir = processTempDir();
        loop::ManualClock clock;
        auto o = sh("trap '' TERM; sleep 300 & echo $! > " + dir + "/grandchild; printf partial; wait");
        o.timeLimit = 10;
        o.termGrace = grace;
        o.ownGroup = true;
        OneShotOutcome shot;
        loop::OneShot::start(o, shot.done());
        const pid_t grandchild = pidIn(dir + "/grandchild");   // the child's own word that it is under way
        ASSERT_GT(grandchild, 0);
        clock.advance(9.9);
        EXPECT_FALSE(shot.wait(0.2));
        clock.advance(0.1);
        if (grace > 0) {
            EXPECT_FALSE(shot.wait(0.3));   // the shell ignores SIGTERM
            clock.advance(grace);
        }
        ASSERT_TRUE(shot.wait());
        EXPECT_TRUE(shot.result->timedOut);
        EXPECT_EQ(shot.result->status, -9);
        EXPECT_EQ(shot.result->out, "partial");
        EXPECT_TRUE(loop::RunLoop::main().runUntil([&] { return processEnded(grandchild); }, 10));
        unlink((dir + "/grandchild").c_str());
        rmdir(dir.c_str());
    }
}

TEST(Process, QuittingEndsRunningOneShotsWithTheirGroupsAndDeliversNothing) {
    auto dir = processTempDir();
    auto o = sh("sleep 300 & echo $! > " + dir + "/grandchild; wait");
    o.ownGroup = true;
    bool delivered = false;
    loop::OneShot::start(o, [&](loop::ProcessResult) { delivered = true; });
    const pid_t grandchild = pidIn(dir + "/grandchild");
    ASSERT_GT(grandchild, 0);
    EXPECT_EQ(loop::OneShot::running(), 1u);
    loop::OneShot::endAll(2);
    EXPECT_EQ(loop::OneShot::running(), 0u);
    EXPECT_TRUE(loop::RunLoop::main().runUntil([&] { return processEnded(grandchild); }, 10));
    loop::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(delivered);
    unlink((dir + "/grandchild").c_str());
    rmdir(dir.c_str());
}

TEST(Process, AOneShotCancelledOrNeverLaunchedTellsSoOnTheMainThread) {
    ProcessOptions missing;
    missing.executable = "/nonexistent/tool";
    OneShotOutcome failed;
    loop::OneShot::start(missing, failed.done());
    EXPECT_FALSE(failed.result);   // never before start returns
    ASSERT_TRUE(failed.wait());
    EXPECT_FALSE(failed.result->launched());
    EXPECT_EQ(failed.result->status, -1);

    bool delivered = false;
    auto cancel = loop::OneShot::start(sh("exec sleep 300"), [&](loop::ProcessResult) { delivered = true; });
    cancel();
    EXPECT_TRUE(loop::RunLoop::main().runUntil([] { return loop::OneShot::running() == 0; }, 10));
    EXPECT_FALSE(delivered);
}

TEST(LineSplitter, CutsAtLineFeedsAcrossChunks) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
        std::string rest;
    } cases[] = {
        {{"a\nb\n"}, {"a", "b"}, ""},
        {{"{\"x\":", "1}\n{\"y\"", ":2}\n"}, {"{\"x\":1}", "{\"y\":2}"}, ""},
        {{"one\r\n", "\n"}, {"one\r", ""}, ""},
        {{"tail without end"}, {}, "tail without end"},
        {{"a\n", "", "b"}, {"a"}, "b"},
        {{std::string("nul\0in", 6) + "\n"}, {std::string("nul\0in", 6)}, ""},
    };
    for (auto& k : cases) {
        std::vector<std::string> lines;
        loop::LineSplitter s([&](std::string_view l) { lines.emplace_back(l); });
        for (auto& c : k.chunks) s.feed(c);
        EXPECT_EQ(lines, k.lines);
        EXPECT_EQ(s.finish(), k.rest);
    }
}

TEST(LineSplitter, AnOverlongLineIsSkippedWholeWithoutGrowingWithoutBound) {
    std::vector<std::string> lines;
    loop::LineSplitter s([&](std::string_view l) { lines.emplace_back(l); }, 8);
    s.feed("short\n0123456");
    s.feed("789abcdef");
    s.feed("ghij\nnext\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"short", "next"}));
    EXPECT_EQ(s.droppedLines(), 1u);

    // The limit holds however the chunks fall: a long line and its LF in one chunk, or a short start
    // completed past the limit by the chunk that ends it.
    lines.clear();
    s.feed("0123456789abc\nok\n");
    s.feed("0123");
    s.feed("456789\nlast\n");
    s.feed("12345678\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"ok", "last", "12345678"}));
    EXPECT_EQ(s.droppedLines(), 3u);
    EXPECT_EQ(s.finish(), "");
}
