#include "platform/appkit/SystemProbes.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Task.hpp"

namespace platform::appkit {

namespace b = platform::base;

namespace {

std::vector<std::string> wordsAtSpaces(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= line.size()) {
        size_t sp = line.find(' ', i);
        if (sp == std::string_view::npos) sp = line.size();
        if (sp > i) out.emplace_back(line.substr(i, sp - i));
        i = sp + 1;
    }
    return out;
}

std::optional<int64_t> decimal(const std::string& word) {
    if (word.empty() || word.size() > 18) return std::nullopt;
    size_t start = word[0] == '-' || word[0] == '+' ? 1 : 0;
    if (start == word.size()) return std::nullopt;
    for (size_t i = start; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9') return std::nullopt;
    return std::strtoll(word.c_str(), nullptr, 10);
}

std::string trimmed(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, e - a + 1));
}

// One answer of a slow source, refreshed on a worker thread at most every `every` seconds of real time; the
// caller gets the last answer at once (none until the first arrives).
class CachedAnswer {
public:
    explicit CachedAnswer(double every) : m_state(std::make_shared<State>()), m_every(every) {}

    std::optional<bool> get(const std::function<std::optional<bool>()>& read) {
        auto s = m_state;
        std::lock_guard lock(s->mu);
        auto now = std::chrono::steady_clock::now();
        if (!s->running && (!s->looked || now - s->at >= std::chrono::duration<double>(m_every))) {
            s->running = true;
            s->looked = true;
            s->at = now;
            std::thread([s, read] {
                auto answer = read();
                std::lock_guard l(s->mu);
                s->value = answer;
                s->running = false;
            }).detach();
        }
        return s->value;
    }

private:
    struct State {
        std::mutex mu;
        std::optional<bool> value;
        bool running = false;
        bool looked = false;
        std::chrono::steady_clock::time_point at;
    };
    std::shared_ptr<State> m_state;
    double m_every;
};

std::optional<std::string> busctl(const LinuxProbeSources& src, const std::vector<std::string>& args) {
    platform::loop::ProcessOptions o;
    o.executable = src.busctl;
    o.args = {"--system", "--no-pager"};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.env["PATH"] = "/usr/bin:/bin";
    o.env["LC_ALL"] = "C";
    o.stderrMode = platform::loop::OutputMode::null;
    o.timeLimit = 2;
    o.outputCap = 64 * 1024;
    auto r = platform::loop::Process::run(o);
    if (!r.launched() || r.status != 0 || r.outOverCap) return std::nullopt;
    return r.out;
}

// A service's signals through `gdbus monitor` (which subscribes like any client; a bus monitor needs
// privileges). The child runs an hour at most and is started again at once; one that ends early is started
// again after 5 s, doubling to 5 min. Its output is read as it comes, a line at most 4 KB.
class BusWatch {
public:
    BusWatch(LinuxProbeSources src, std::string dest, std::string path, std::function<void(std::string_view)> onLine)
        : m_src(std::move(src)), m_dest(std::move(dest)), m_path(std::move(path)), m_fn(std::move(onLine)) {}
    ~BusWatch() { stop(); }

    void start() {
        if (m_child) return;
        if (::access(m_src.gdbus.c_str(), X_OK) != 0 || !b::exists(m_src.systemBus)) return;
        platform::loop::ProcessOptions o;
        o.executable = m_src.gdbus;
        o.args = {"monitor", "--system", "--dest", m_dest, "--object-path", m_path};
        o.env["PATH"] = "/usr/bin:/bin";
        o.env["LC_ALL"] = "C";
        o.stderrMode = platform::loop::OutputMode::null;
        o.timeLimit = SleepWatchLimits::kRun;
        auto child = std::make_shared<platform::loop::Process>();
        std::weak_ptr<bool> alive = m_alive;
        std::weak_ptr<platform::loop::Process> weak = child;
        child->onStdout([this, alive, weak](std::string_view chunk) {
            if (alive.lock() && weak.lock() == m_child) heard(chunk);
        });
        child->onExit([this, alive, weak](platform::loop::Termination) {
            if (alive.lock() && weak.lock() == m_child) ended();
        });
        m_partial.clear();
        m_skipping = false;
        m_startedAt = platform::loop::Clock::current().now();
        if (!child->start(o)) {
            m_child = child;
            ended();
            return;
        }
        m_child = child;
    }

    void stop() {
        m_restart.cancel();
        if (auto c = std::move(m_child)) c->kill();
    }

    bool running() const { return m_child != nullptr; }

private:
    void heard(std::string_view chunk) {
        for (char ch : chunk) {
            if (ch == '\n') {
                if (!m_skipping) m_fn(m_partial);
                m_partial.clear();
                m_skipping = false;
            } else if (!m_skipping) {
                if (m_partial.size() >= SleepWatchLimits::kLongestLine) {
                    m_partial.clear();
                    m_skipping = true;   // the rest of an overlong line is dropped
                } else {
                    m_partial += ch;
                }
            }
        }
    }

    void ended() {
        m_child.reset();
        double ran = platform::loop::Clock::current().now() - m_startedAt;
        if (ran >= SleepWatchLimits::kEarly) {
            m_wait = 0;
        } else {
            m_wait = m_wait <= 0 ? SleepWatchLimits::kFirstWait : std::min(m_wait * 2, SleepWatchLimits::kLongestWait);
        }
        std::weak_ptr<bool> alive = m_alive;
        m_restart = platform::loop::Task::after(m_wait, [this, alive] {
            if (alive.lock()) start();
        });
    }

    LinuxProbeSources m_src;
    std::string m_dest, m_path;
    std::function<void(std::string_view)> m_fn;
    std::shared_ptr<platform::loop::Process> m_child;
    platform::loop::Task m_restart;
    std::string m_partial;
    bool m_skipping = false;
    double m_startedAt = 0;
    double m_wait = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Low Power as power-profiles-daemon says it: one read of ActiveProfile at the start, then each change heard
// through the bus. Where no daemon answers (no gdbus, no system bus, or a read that gave nothing), the platform
// profile file is looked at every 10 s instead; where neither is there, it is unknown.
class LowPowerWatch {
public:
    LowPowerWatch(LinuxProbeSources src, std::function<void(std::optional<bool>)> fn)
        : m_src(std::move(src)), m_fn(std::move(fn)),
          m_bus(m_src, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", [this](std::string_view line) {
              if (auto low = parsePowerProfileLine(line)) daemonSaid(*low);
          }) {}
    ~LowPowerWatch() {
        if (m_read) m_read->kill();
    }

    void start() {
        if (::access(m_src.gdbus.c_str(), X_OK) == 0 && b::exists(m_src.systemBus)) {
            readOnce();
            m_bus.start();
        }
        lookAtFile();
    }

private:
    void readOnce() {
        platform::loop::ProcessOptions o;
        o.executable = m_src.gdbus;
        o.args = {"call", "--system", "--dest", "net.hadess.PowerProfiles", "--object-path", "/net/hadess/PowerProfiles",
                  "--method", "org.freedesktop.DBus.Properties.Get", "net.hadess.PowerProfiles", "ActiveProfile"};
        o.env["PATH"] = "/usr/bin:/bin";
        o.env["LC_ALL"] = "C";
        o.stderrMode = platform::loop::OutputMode::null;
        o.timeLimit = 5;
        auto child = std::make_shared<platform::loop::Process>();
        auto out = std::make_shared<std::string>();
        std::weak_ptr<bool> alive = m_alive;
        child->onStdout([out](std::string_view chunk) {
            if (out->size() < 4096) out->append(chunk.substr(0, 4096 - out->size()));
        });
        child->onExit([this, alive, out](platform::loop::Termination t) {
            if (!alive.lock()) return;
            m_read.reset();
            if (t.status() != 0) return;
            if (auto low = parsePowerProfileLine(*out)) daemonSaid(*low);
        });
        if (child->start(o)) m_read = child;
    }

    void daemonSaid(bool low) {
        m_daemon = true;
        deliver(low);
    }

    void lookAtFile() {
        if (!m_daemon) {
            auto text = b::readRegular(m_src.platformProfile, 64);
            deliver(text ? std::optional<bool>(text->rfind("low-power", 0) == 0) : std::nullopt);
        }
        std::weak_ptr<bool> alive = m_alive;
        m_poll = platform::loop::Task::after(10, [this, alive] {
            if (alive.lock()) lookAtFile();
        });
    }

    void deliver(std::optional<bool> v) {
        if (m_told && v == m_last) return;
        m_told = true;
        m_last = v;
        m_fn(v);
    }

    LinuxProbeSources m_src;
    std::function<void(std::optional<bool>)> m_fn;
    BusWatch m_bus;
    std::shared_ptr<platform::loop::Process> m_read;
    platform::loop::Task m_poll;
    bool m_daemon = false, m_told = false;
    std::optional<bool> m_last;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class LinuxProbes final : public SystemProbes {
public:
    explicit LinuxProbes(LinuxProbeSources sources) : m_src(std::move(sources)) {}

    void watchSleep(std::function<void(bool)> fn) override {
        m_sleep = std::make_unique<BusWatch>(m_src, "org.freedesktop.login1", "/org/freedesktop/login1",
                                             [fn = std::move(fn)](std::string_view line) {
                                                 if (auto sleeping = parseSleepSignal(line)) fn(*sleeping);
                                             });
        m_sleep->start();
    }
    void stopWatchingSleep() override { m_sleep.reset(); }
    void watchLowPower(std::function<void(std::optional<bool>)> fn) override {
        m_lowPower = std::make_unique<LowPowerWatch>(m_src, std::move(fn));
        m_lowPower->start();
    }
    void stopWatchingLowPower() override { m_lowPower.reset(); }
    bool sleepWatchRunning() const override { return m_sleep && m_sleep->running(); }

    std::optional<bool> sessionLocked() override {
        if (m_src.useDesktop) {
            try {
                if (auto session = platform::desktop::Desktop::shared().sessionDictionary()) {
                    if (!session->is_object() || session->empty()) return false;
                    return b::boolean(*session, "CGSSessionScreenIsLocked").value_or(false);
                }
            } catch (const platform::desktop::DesktopUnavailable&) {
                return std::nullopt;   // a lost desktop is no unlocked one
            }
        }
        if (!busThere()) return std::nullopt;
        auto src = m_src;
        return m_locked.get([src] {
            auto out = busctl(src, {"get-property", "org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
                                    "org.freedesktop.login1.Session", "LockedHint"});
            return out ? parseBusctlBool(*out) : std::nullopt;
        });
    }
    std::optional<int64_t> screensaverIdleSeconds() override { return std::nullopt; }
    std::optional<int64_t> displaySleepMinutes() override { return std::nullopt; }
    std::optional<bool> othersHoldDisplayAwake() override {
        if (!busThere()) return std::nullopt;
        auto src = m_src;
        return m_inhibitors.get([src] {
            auto out = busctl(src, {"call", "org.freedesktop.login1", "/org/freedesktop/login1",
                                    "org.freedesktop.login1.Manager", "ListInhibitors"});
            return out ? parseIdleInhibitors(*out) : std::nullopt;
        });
    }
    std::optional<bool> lidClosed() override {
        std::optional<bool> answer;
        for (const auto& name : b::listDir(m_src.lidDir)) {
            auto text = b::readRegular(m_src.lidDir + "/" + name + "/state", 4096);
            if (!text) continue;
            auto closed = parseLidState(*text);
            if (!closed) continue;
            if (*closed) return true;
            answer = false;
        }
        return answer;
    }

private:
    bool busThere() const { return ::access(m_src.busctl.c_str(), X_OK) == 0 && b::exists(m_src.systemBus); }

    LinuxProbeSources m_src;
    std::unique_ptr<BusWatch> m_sleep;
    std::unique_ptr<LowPowerWatch> m_lowPower;
    CachedAnswer m_locked{2};
    CachedAnswer m_inhibitors{10};
};

std::mutex g_probesMutex;
std::unique_ptr<SystemProbes> g_probes;

}  // namespace

SystemProbes& SystemProbes::shared() {
    std::lock_guard lock(g_probesMutex);
    if (!g_probes) g_probes = linuxProbes();
    return *g_probes;
}

void SystemProbes::setShared(std::unique_ptr<SystemProbes> probes) {
    std::lock_guard lock(g_probesMutex);
    g_probes = std::move(probes);
}

std::unique_ptr<SystemProbes> linuxProbes(LinuxProbeSources sources) {
    return std::make_unique<LinuxProbes>(std::move(sources));
}

std::optional<int64_t> StandInProbes::screensaverIdleSeconds() {
    ++reads;
    return screensaverIdle;
}

std::optional<int64_t> StandInProbes::displaySleepMinutes() {
    ++reads;
    if (!powerReport) return std::nullopt;
    return parseDisplaySleep(*powerReport);
}

std::optional<bool> parsePowerProfileLine(std::string_view text) {
    // A change: "... PropertiesChanged ('net.hadess.PowerProfiles', {'ActiveProfile': <'power-saver'>, ...}, ...)";
    // a read: "(<'power-saver'>,)".
    size_t at;
    if (auto key = text.find("'ActiveProfile': <'"); key != std::string_view::npos) at = key + 19;
    else if (trimmed(text).rfind("(<'", 0) == 0) at = text.find("(<'") + 3;
    else return std::nullopt;
    size_t end = text.find('\'', at);
    if (end == std::string_view::npos) return std::nullopt;
    auto profile = text.substr(at, end - at);
    if (profile.empty() || profile.size() > 64) return std::nullopt;
    for (char c : profile)
        if (!(c == '-' || (c >= 'a' && c <= 'z'))) return std::nullopt;
    return profile == "power-saver";
}

std::optional<int64_t> parseDisplaySleep(std::string_view report) {
    size_t i = 0;
    while (i < report.size()) {
        size_t nl = report.find('\n', i);
        if (nl == std::string_view::npos) nl = report.size();
        auto words = wordsAtSpaces(report.substr(i, nl - i));
        i = nl + 1;
        if (words.size() >= 2 && words[0] == "displaysleep") return decimal(words[1]);
    }
    return std::nullopt;
}

std::optional<bool> parseLidState(std::string_view text) {
    std::string t = trimmed(text);
    if (t.rfind("state:", 0) != 0) return std::nullopt;
    std::string value = trimmed(std::string_view(t).substr(6));
    if (value == "closed") return true;
    if (value == "open") return false;
    return std::nullopt;
}

std::optional<bool> parseSleepSignal(std::string_view line) {
    constexpr std::string_view member = "org.freedesktop.login1.Manager.PrepareForSleep (";
    size_t at = line.find(member);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(at + member.size());
    if (rest.rfind("true,)", 0) == 0) return true;
    if (rest.rfind("false,)", 0) == 0) return false;
    return std::nullopt;
}

std::optional<bool> parseBusctlBool(std::string_view text) {
    std::string t = trimmed(text);
    if (t == "b true") return true;
    if (t == "b false") return false;
    return std::nullopt;
}

std::optional<bool> parseIdleInhibitors(std::string_view text) {
    // Tokens: quoted strings (with \" escapes) and bare words.
    std::vector<std::string> tokens;
    size_t i = 0;
    std::string s(text);
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r') {
            ++i;
            continue;
        }
        std::string tok;
        if (s[i] == '"') {
            ++i;
            while (i < s.size() && s[i] != '"') {
                if (s[i] == '\\' && i + 1 < s.size()) ++i;
                tok += s[i++];
            }
            if (i >= s.size()) return std::nullopt;   // an open quote: cut short
            ++i;
        } else {
            while (i < s.size() && s[i] != ' ' && s[i] != '\n' && s[i] != '\t' && s[i] != '\r') tok += s[i++];
        }
        tokens.push_back(std::move(tok));
        if (tokens.size() > 60000) return std::nullopt;
    }
    if (tokens.size() < 2 || tokens[0] != "a(ssssuu)") return std::nullopt;
    auto count = decimal(tokens[1]);
    if (!count || *count < 0 || tokens.size() != 2 + static_cast<size_t>(*count) * 6) return std::nullopt;
    bool idle = false;
    for (int64_t n = 0; n < *count; ++n) {
        const std::string& what = tokens[2 + n * 6];
        const std::string& mode = tokens[2 + n * 6 + 3];
        if (!decimal(tokens[2 + n * 6 + 4]) || !decimal(tokens[2 + n * 6 + 5])) return std::nullopt;
        std::stringstream parts(what);
        std::string part;
        while (std::getline(parts, part, ':'))
            if (part == "idle" && mode == "block") idle = true;
    }
    return idle;
}

}  // namespace platform::appkit
