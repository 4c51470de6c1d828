#include "platform/desktop/Server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/base/Base64.hpp"
#include "platform/base/Files.hpp"

namespace platform::desktop {

namespace b = platform::base;

namespace {

constexpr size_t kMaxLine = 16 * 1024 * 1024;
constexpr size_t kQuietLine = 64 * 1024;   // a request part-way in that is shorter counts for nothing
constexpr long kFdHeadroom = 16;
constexpr size_t kMostRefusalsSaid = 16;   // distinct refusals of one client said in the log
constexpr size_t kMostProgramName = 256;   // of a client's name for itself: it is in every line said of it
int g_wakeFd = -1;

void onSignal(int) {
    if (g_wakeFd >= 0) {
        char c = 's';
        [[maybe_unused]] ssize_t n = ::write(g_wakeFd, &c, 1);
    }
}


// A client's own words in the desktop's log stay on their one line: a control character is shown as an escape.
std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char ch : text) {
        if (ch >= 0x20 && ch != 0x7f) {
            out += char(ch);
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", ch);
        out += escape;
    }
    return out;
}

// Whether something answers at the socket path: a live desktop, not a stale file.
bool socketAnswers(const sockaddr_un& addr) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return answers;
}

}  // namespace

struct Server::Impl {
    World world;
    std::string socketPath;
    std::string logPath;
    size_t maxPending = kDefaultMaxPending;
    size_t maxHeld = kDefaultMaxHeld;
    int listenFd = -1;
    ino_t socketInode = 0;
    int logFd = -1;
    int wake[2] = {-1, -1};
    // Held back for the moment the process runs out of descriptors: closed, it lets the waiting connection be
    // taken and shut, so the listening socket stops calling and the loop does not spin.
    int spareFd = -1;
    bool refusing = false;
    // Descriptors at or past this are not given to clients: the log, the world's own work and the
    // sanitizers (whose checks open pipes) keep some room.
    long clientFdCeiling = 0;   // 0: no limit known
    struct Client {
        int fd = -1;
        Caller caller;
        std::string in;
        std::string out;  // answers and pushes not yet taken by the client
        bool subscribed = false;
        std::set<std::string> kinds;  // empty = every kind
        bool dropping = false;
        bool ended = false;   // the client sent its last request: answer what it sent, flush, then close
        bool said = false;    // its drop was said in the log
        bool waiting = false; // for a picture of the screen: its next requests wait their turn
        bool garbled = false; // sent a line that is no request: said once
        size_t parsing = 0;   // the bytes of its line being parsed beside the loop
        std::set<std::string> refusalsSaid;   // each refusal said once, and only so many
    };
    std::map<int, Client> clients;
    // The live picture of the screen: written at most once a second after something on it changed.
    std::string screenPath;
    uint64_t screenWritten = 0;   // the world's screenChanges the picture on disk shows
    std::string screenMinute;     // the menu bar's clock moves once a minute
    std::chrono::steady_clock::time_point screenAt{};   // the next picture waits until then
    bool screenFailing = false;
    // The screen's writer: the loop takes what the screen shows and hands it over; the writer draws, encodes and
    // writes it, and says it is done through its pipe.
    struct ScreenWriter {
        std::thread thread;
        std::mutex mu;
        std::condition_variable cv;
        std::function<std::optional<std::string>()> job;
        bool busy = false, quitting = false;
        bool written = false;
        std::string error;
        std::chrono::steady_clock::duration took{};
        int done[2] = {-1, -1};
    } writer;
    // Work for a client done on a thread of its own (a picture drawn, a long line parsed), each result handed back
    // to the loop for the client that asked (while it is still the same connection); that client waits for it.
    template <class Result>
    struct Beside {
        struct Job {
            int fd;
            uint64_t connection;
            std::function<Result()> work;
        };
        struct Done {
            int fd;
            uint64_t connection;
            Result result;
        };
        std::thread thread;
        std::mutex mu;
        std::condition_variable cv;
        std::deque<Job> jobs;
        std::vector<Done> done;
        bool quitting = false;
        int pipe[2] = {-1, -1};

        bool start() {
            if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
            thread = std::thread([this] { loop(); });
            return true;
        }
        void loop() {
            for (;;) {
                Job job;
                {
                    std::unique_lock lock(mu);
                    cv.wait(lock, [&] { return quitting || !jobs.empty(); });
                    if (quitting) return;
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                Result result = job.work();
                job.work = nullptr;   // what it held goes here, not on the loop
                {
                    std::lock_guard lock(mu);
                    done.push_back({job.fd, job.connection, std::move(result)});
                }
                char c = 'd';
                [[maybe_unused]] ssize_t n = ::write(pipe[1], &c, 1);
            }
        }
        void push(int fd, uint64_t connection, std::function<Result()> work) {
            {
                std::lock_guard lock(mu);
                jobs.push_back({fd, connection, std::move(work)});
            }
            cv.notify_all();
        }
        // A result let go on the thread, ahead of the work still waiting: a tree of millions of values takes long
        // to free, and behind the other clients' long lines the trees would pile up in memory.
        void release(Result result) {
            {
                std::lock_guard lock(mu);
                jobs.push_front({-1, 0, [held = std::move(result)]() mutable -> Result {
                                     Result gone = std::move(held);
                                     return Result();
                                 }});
            }
            cv.notify_all();
        }
        std::vector<Done> take() {
            char buf[64];
            while (::read(pipe[0], buf, sizeof buf) > 0) {
            }
            std::vector<Done> out;
            std::lock_guard lock(mu);
            std::swap(out, done);
            return out;
        }
        // A client that went: its work is not done for nobody, and the others' does not wait behind it.
        void cancel(uint64_t connection) {
            std::deque<Job> cancelled;   // what they hold goes after the lock is let go
            std::lock_guard lock(mu);
            for (auto j = jobs.begin(); j != jobs.end();) {
                if (j->connection != connection) {
                    ++j;
                    continue;
                }
                cancelled.push_back(std::move(*j));
                j = jobs.erase(j);
            }
        }
        void stop() {
            if (thread.joinable()) {
                {
                    std::lock_guard lock(mu);
                    quitting = true;
                }
                cv.notify_all();
                thread.join();
            }
            for (int& fd : pipe) {
                if (fd >= 0) ::close(fd);
                fd = -1;
            }
        }
    };
    // The pictures that clients ask for (of the screen, captures): each answer's line.
    Beside<std::string> painter;
    // The long lines clients send, parsed: a huge one would hold every other client while it is read.
    Beside<std::optional<Json>> parser;
    void startScreen();
    void screenDone();
    void writerLoop();
    uint64_t nextConnection = 0;
    bool stopping = false;

    // Queues bytes for a client without ever blocking the loop. Pushes (log entries) a client lets pile up past
    // the bound get it dropped; an answer to its own request it asked for, however large.
    void queue(Client& c, const std::string& bytes, bool push = false) {
        if (c.dropping) return;
        if (c.out.empty()) {
            ssize_t n = ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                c.dropping = true;
                return;
            }
            size_t sent = n > 0 ? static_cast<size_t>(n) : 0;
            if (sent < bytes.size()) c.out.append(bytes, sent, std::string::npos);
        } else {
            c.out += bytes;
        }
        if (push && c.out.size() > maxPending) {
            std::fprintf(stderr, "desktopd: dropped client pid %d (%s): more than %zu bytes left unread\n",
                         static_cast<int>(c.caller.pid), c.caller.program.c_str(), maxPending);
            std::fflush(stderr);
            c.dropping = c.said = true;
        }
    }
    void flush(Client& c) {
        while (!c.out.empty()) {
            ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                c.dropping = true;
                return;
            }
            c.out.erase(0, static_cast<size_t>(n));
        }
    }
};

Server::Server(World world, std::string socketPath, std::string logPath) : m(new Impl) {
    m->world = std::move(world);
    m->socketPath = std::move(socketPath);
    m->logPath = std::move(logPath);
}

Server::~Server() {
    m->painter.stop();
    m->parser.stop();
    if (m->writer.thread.joinable()) {
        {
            std::lock_guard lock(m->writer.mu);
            m->writer.quitting = true;
        }
        m->writer.cv.notify_all();
        m->writer.thread.join();
    }
    for (int fd : m->writer.done) {
        if (fd >= 0) ::close(fd);
    }
    for (auto& [fd, c] : m->clients) ::close(fd);
    if (m->listenFd >= 0) {
        ::close(m->listenFd);
        // Only our own socket goes: another desktop may stand at the path by now.
        struct stat st {};
        if (::lstat(m->socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == m->socketInode)
            ::unlink(m->socketPath.c_str());
    }
    if (m->logFd >= 0) ::close(m->logFd);
    if (m->spareFd >= 0) ::close(m->spareFd);
    for (int fd : m->wake) {
        if (fd >= 0) ::close(fd);
    }
    if (g_wakeFd == m->wake[1]) g_wakeFd = -1;
    delete m;
}

void Server::setMaxPending(size_t bytes) { m->maxPending = bytes; }
void Server::setMaxHeld(size_t bytes) { m->maxHeld = bytes; }
void Server::setScreenFile(std::string path) { m->screenPath = std::move(path); }

// What the screen shows now, handed to the writer.
void Server::Impl::startScreen() {
    screenWritten = world.screenChanges();
    std::string why;
    auto later = world.screenPNGLater(1, &why);
    std::lock_guard lock(writer.mu);
    writer.busy = true;
    writer.job = later ? std::move(later) : [why]() -> std::optional<std::string> { throw std::runtime_error(why); };
    writer.cv.notify_all();
}

// Written whole (a temporary file renamed over it), so whoever opens the picture never sees half of one.
void Server::Impl::writerLoop() {
    for (;;) {
        std::function<std::optional<std::string>()> job;
        {
            std::unique_lock lock(writer.mu);
            writer.cv.wait(lock, [&] { return writer.quitting || writer.job; });
            if (writer.quitting) return;
            job = std::move(writer.job);
            writer.job = nullptr;
        }
        const auto began = std::chrono::steady_clock::now();
        std::string error;
        bool written = false;
        try {
            auto png = job();
            b::Error e;
            written = png && b::writeAtomic(screenPath, *png, 0644, &e);
            if (!png) error = "the picture could not be encoded";
            else if (!written) error = e.description;
        } catch (const std::exception& e) {
            error = e.what();
        }
        job = nullptr;   // the pictures it held go now, not with the next one
        {
            std::lock_guard lock(writer.mu);
            writer.written = written;
            writer.error = error;
            writer.took = std::chrono::steady_clock::now() - began;
        }
        char c = 'w';
        [[maybe_unused]] ssize_t n = ::write(writer.done[1], &c, 1);
    }
}

// The writer is done: the next picture a second on, and never sooner than twice what this one took, so on a
// slow machine the writer leaves most of it to the clients however often the screen changes. A failure is said
// once while the writes keep failing.
void Server::Impl::screenDone() {
    char buf[64];
    while (::read(writer.done[0], buf, sizeof buf) > 0) {
    }
    bool written;
    std::string error;
    std::chrono::steady_clock::duration took;
    {
        std::lock_guard lock(writer.mu);
        if (!writer.busy || writer.job) return;
        writer.busy = false;
        written = writer.written;
        error = writer.error;
        took = writer.took;
    }
    screenAt = std::chrono::steady_clock::now() + std::max<std::chrono::steady_clock::duration>(std::chrono::seconds(1), 2 * took);
    if (written) {
        screenFailing = false;
        return;
    }
    if (screenFailing) return;
    screenFailing = true;
    std::fprintf(stderr, "desktopd: cannot write the screen to %s: %s\n", screenPath.c_str(), error.c_str());
    std::fflush(stderr);
}

namespace {

// The event log is a file on disk: the tag that marks a program's own input (handed to the watchers so they
// pass it by) is a secret of the cover, so the file says only that an event carried one. Subscribers still
// get the event whole.
Json loggedForm(const Json& entry) {
    const Json* event = b::object(entry, "event");
    const Json* fields = event ? b::array(*event, "fields") : nullptr;
    if (!fields) return entry;
    Json copy = entry;
    for (auto& f : copy["event"]["fields"]) {
        if (f.is_array() && f.size() == 2 && f[0] == 42) f[1] = "tag";
    }
    return copy;
}

}  // namespace

bool Server::start(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why + (errno ? std::string(": ") + std::strerror(errno) : "");
        return false;
    };
    if (!m->logPath.empty()) {
        m->logFd = ::open(m->logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m->logFd < 0) return fail("cannot open the log " + m->logPath);
        // The log holds every typed text: owner only, whatever mode a file already there had.
        if (::fchmod(m->logFd, 0600) != 0) return fail("cannot make the log " + m->logPath + " private");
    }
    Impl* impl = m;
    m->world.onLog([impl](const Json& entry) {
        std::string line = b::dump(loggedForm(entry)) + "\n";
        if (impl->logFd >= 0) {
            [[maybe_unused]] ssize_t n = ::write(impl->logFd, line.data(), line.size());  // one write per entry
        }
        std::string kind = b::str(entry, "kind").value_or("");
        std::string pushed = b::dump(Json{{"entry", entry}}) + "\n";
        // An entry addressed to one process (the input a window of it gets) goes to that process alone.
        auto to = b::strictInt(entry, "toPid");
        for (auto& [fd, c] : impl->clients) {
            if (to && *to != c.caller.pid) continue;
            if (c.subscribed && (c.kinds.empty() || c.kinds.count(kind))) impl->queue(c, pushed, true);
        }
    });
    m->world.onAnnounce([impl](const Json& entry) {
        std::string pushed = b::dump(Json{{"entry", entry}}) + "\n";
        std::string kind = b::str(entry, "kind").value_or("");
        for (auto& [fd, c] : impl->clients)
            if (c.subscribed && c.kinds.count(kind)) impl->queue(c, pushed, true);
    });
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (m->socketPath.empty() || m->socketPath.size() >= sizeof(addr.sun_path)) {
        errno = 0;
        return fail("the socket path is empty or too long");
    }
    std::memcpy(addr.sun_path, m->socketPath.c_str(), m->socketPath.size() + 1);
    struct stat st {};
    if (::lstat(m->socketPath.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            errno = EEXIST;
            return fail("something other than a socket stands at " + m->socketPath);
        }
        if (socketAnswers(addr)) {
            errno = EADDRINUSE;
            return fail("another desktop is serving " + m->socketPath);
        }
        ::unlink(m->socketPath.c_str());  // stale: its desktop has gone
    }
    m->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m->listenFd < 0) return fail("socket");
    mode_t old = ::umask(0177);
    int rc = ::bind(m->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::umask(old);
    if (rc != 0) return fail("cannot bind " + m->socketPath);
    if (::lstat(m->socketPath.c_str(), &st) == 0) m->socketInode = st.st_ino;
    if (::listen(m->listenFd, 64) != 0) return fail("listen");
    if (::pipe2(m->wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
    if (!m->painter.start() || !m->parser.start()) return fail("pipe");
    if (!m->screenPath.empty()) {
        if (::pipe2(m->writer.done, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
        Impl* impl = m;
        m->writer.thread = std::thread([impl] { impl->writerLoop(); });
    }
    m->spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur < (1u << 30))
        m->clientFdCeiling = std::max<long>(8, static_cast<long>(files.rlim_cur) - kFdHeadroom);
    return true;
}

void Server::stop() {
    m->stopping = true;
    if (m->wake[1] >= 0) {
        char c = 'x';
        [[maybe_unused]] ssize_t n = ::write(m->wake[1], &c, 1);
    }
}

int Server::run() {
    g_wakeFd = m->wake[1];
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    auto drop = [&](int fd) {
        auto it = m->clients.find(fd);
        if (it == m->clients.end()) return;
        Caller gone = it->second.caller;
        // A client that went away in the middle of a request: what it had made goes with it, and the log says so.
        if (!it->second.said && !it->second.in.empty()) {
            std::fprintf(stderr, "desktopd: dropped client pid %d (%s): it ended in the middle of a request\n",
                         static_cast<int>(gone.pid), gone.program.c_str());
            std::fflush(stderr);
        }
        ::close(fd);
        m->clients.erase(it);
        m->world.disconnected(gone);
        // Its picture is not drawn, nor its line parsed, for nobody: the others' work waits behind it otherwise.
        m->painter.cancel(gone.connection);
        m->parser.cancel(gone.connection);
    };

    // One line for each run of refused connections.
    auto refuse = [&] {
        if (!m->refusing) {
            std::fprintf(stderr, "desktopd: out of file descriptors, refusing new clients\n");
            std::fflush(stderr);
        }
        m->refusing = true;
    };

    // An answer made beside the loop; the client's next requests wait for it.
    auto paintLater = [&](Impl::Client& client, std::function<std::string()> answer) {
        client.waiting = true;
        m->painter.push(client.fd, client.caller.connection, std::move(answer));
    };

    // One request of a client (none: its line is no JSON), answered; or handed on, and then its next ones wait.
    auto respond = [&](Impl::Client& client, const std::optional<Json>& request) {
        Json answer;
        std::string written;  // an answer the world wrote out itself
        if (!request || !request->is_object()) {
            answer = Json{{"ok", false}, {"error", "a request must be one JSON object"}};
            // Once for each client: one that sends nothing but rubbish does not fill the log.
            if (!client.garbled) {
                std::fprintf(stderr, "desktopd: refused client pid %d (%s): a line that is not one JSON object (more are not said)\n",
                             static_cast<int>(client.caller.pid), client.caller.program.c_str());
                std::fflush(stderr);
                client.garbled = true;
            }
        } else if (b::str(*request, "op") == std::string("subscribe")) {
            // From here on the connection carries log entries.
            client.subscribed = true;
            if (const Json* args = b::object(*request, "args")) {
                if (auto kinds = b::stringArray(args->value("kinds", Json::array())))
                    client.kinds = std::set<std::string>(kinds->begin(), kinds->end());
            }
            answer = Json{{"ok", true}, {"result", true}};
            // A follower of the window list learns at once where the count of its changes stands.
            if (client.kinds.count("windowList")) {
                m->queue(client, b::dump(answer) + "\n");
                m->queue(client, b::dump(Json{{"entry", World::listAnnouncement(m->world.listChanges())}}) + "\n", true);
                return;
            }
        } else if (b::str(*request, "op") == std::string("hello")) {
            const Json* args = b::object(*request, "args");
            if (args) client.caller.program = oneLine(b::str(*args, "program").value_or("").substr(0, kMostProgramName));
            answer = Json{{"ok", true}, {"result", true}};
        } else if (b::str(*request, "op") == std::string("screen.picture")) {
            // Drawn beside the loop: the others are served meanwhile, and this client's next requests wait.
            const Json* args = b::object(*request, "args");
            std::string why;
            auto later = m->world.screenPNGLater(args ? b::number(*args, "scale").value_or(1) : 1, &why);
            if (later) {
                paintLater(client, [later = std::move(later)] {
                    auto png = later();
                    return png ? b::dump(Json{{"ok", true}, {"result", Json{{"png", b::base64Encode(*png)}}}})
                               : b::dump(Json{{"ok", false}, {"error", "screen.picture: the picture could not be encoded"}});
                });
                return;
            }
            answer = Json{{"ok", false}, {"error", "screen.picture: " + why}};
        } else if (b::str(*request, "op") == std::string("capture.screenshot")) {
            // So is a capture: a large one would hold every other client.
            if (auto later = m->world.answerLater(*request, client.caller, written)) {
                paintLater(client, std::move(later));
                return;
            }
        } else {
            written = m->world.answer(*request, client.caller);
            // What the world refused with a word for the desktop's own log, and a client it drops.
            if (written.find("\"$log\"") != std::string::npos) {
                if (auto parsed = b::parse(written)) {
                    answer = std::move(*parsed);
                    written.clear();
                    auto line = b::str(answer, "$log").value_or("");
                    bool drop = b::boolean(answer, "$drop") == true;
                    // A client that is refused the same again and again, or ever new ones, does not fill the log.
                    const bool say = drop || (client.refusalsSaid.size() < kMostRefusalsSaid && client.refusalsSaid.insert(line).second);
                    if (say) {
                        const bool last = !drop && client.refusalsSaid.size() == kMostRefusalsSaid;
                        std::fprintf(stderr, "desktopd: %s client pid %d (%s): %s%s\n", drop ? "dropped" : "refused",
                                     static_cast<int>(client.caller.pid), client.caller.program.c_str(), oneLine(line).c_str(),
                                     last ? " (its further refusals are not said)" : "");
                        std::fflush(stderr);
                    }
                    answer.erase("$log");
                    answer.erase("$drop");
                    if (drop) client.dropping = client.said = true;
                }
            }
        }
        m->queue(client, (written.empty() ? b::dump(answer) : written) + "\n");
    };

    // The requests a client has sent, answered in turn. A long line is parsed beside the loop, and the requests
    // after it wait for its answer.
    auto serve = [&](Impl::Client& client) {
        size_t nl;
        while (!client.dropping && !client.waiting && client.out.size() <= m->maxPending && (nl = client.in.find('\n')) != std::string::npos) {
            std::string line;
            if (nl + 1 == client.in.size()) {
                line = std::move(client.in);   // the last line whole: taken, not copied
                line.pop_back();
                client.in.clear();
            } else {
                line = client.in.substr(0, nl);
                client.in.erase(0, nl + 1);
            }
            if (line.size() > kQuietLine) {
                client.waiting = true;
                client.parsing = line.size();
                m->parser.push(client.fd, client.caller.connection, [line = std::move(line)]() -> std::optional<Json> {
                    return b::parse(line);
                });
                break;
            }
            respond(client, b::parse(line));
        }
        if (client.in.size() > kMaxLine && !client.dropping) {
            std::fprintf(stderr, "desktopd: dropped client pid %d (%s): a request longer than %zu bytes\n",
                         static_cast<int>(client.caller.pid), client.caller.program.c_str(), kMaxLine);
            std::fflush(stderr);
            client.dropping = true;
            client.said = true;
        }
        // Many clients each part-way through a long request: what they hold together is bounded too, and the
        // one that takes it past the bound goes.
        if (!client.dropping && client.in.size() > kQuietLine) {
            size_t held = 0;
            for (const auto& [other, c] : m->clients) held += c.dropping ? 0 : c.in.size() + c.parsing;
            if (held > m->maxHeld) {
                std::fprintf(stderr, "desktopd: dropped client pid %d (%s): the requests under way hold more than %zu bytes\n",
                             static_cast<int>(client.caller.pid), client.caller.program.c_str(), m->maxHeld);
                std::fflush(stderr);
                client.dropping = true;
                client.said = true;
            }
        }
        if (client.ended && !client.waiting && client.out.empty() && client.in.find('\n') == std::string::npos) client.dropping = true;
    };

    while (!m->stopping) {
        std::vector<pollfd> fds;
        fds.push_back({m->wake[0], POLLIN, 0});
        fds.push_back({m->listenFd, POLLIN, 0});
        fds.push_back({m->writer.done[0], POLLIN, 0});   // -1 without a screen file: never set
        fds.push_back({m->painter.pipe[0], POLLIN, 0});
        fds.push_back({m->parser.pipe[0], POLLIN, 0});
        constexpr size_t kFirstClient = 5;
        bool writing = false;
        if (!m->screenPath.empty()) {
            std::lock_guard lock(m->writer.mu);
            writing = m->writer.busy;
        }
        for (auto& [fd, c] : m->clients) {
            // A client that leaves its answers unread is not read from until it takes them: its requests wait
            // in its own socket, never in our memory.
            short events = !c.ended && c.out.size() <= m->maxPending ? POLLIN : 0;
            if (!c.out.empty()) events |= POLLOUT;
            fds.push_back({fd, events, 0});
        }
        int timeout = -1;
        if (!m->screenPath.empty()) {
            std::time_t t = std::time_t(m->world.clockNow());
            std::string minute = std::to_string(t / 60);
            bool due = m->world.screenChanges() != m->screenWritten || minute != m->screenMinute;
            if (writing) {
                timeout = -1;   // the writer's pipe wakes the loop
            } else if (due) {
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(m->screenAt - std::chrono::steady_clock::now());
                if (wait.count() <= 0) {
                    m->screenMinute = minute;
                    m->startScreen();
                    timeout = -1;
                } else {
                    timeout = int(wait.count()) + 1;
                }
            } else {
                timeout = 1000;   // the clock's next minute
            }
        }
        int n = ::poll(fds.data(), fds.size(), timeout);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (fds[0].revents) break;
        if (fds[2].revents) m->screenDone();
        if (fds[1].revents & POLLIN) {
            for (;;) {
                int cfd = ::accept4(m->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (cfd < 0 && (errno == EMFILE || errno == ENFILE) && m->spareFd >= 0) {
                    ::close(m->spareFd);
                    int shed = ::accept4(m->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (shed >= 0) ::close(shed);
                    m->spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                    if (shed < 0) break;
                    refuse();
                    continue;
                }
                if (cfd < 0) break;
                if (m->clientFdCeiling && cfd >= m->clientFdCeiling) {
                    ::close(cfd);
                    refuse();
                    continue;
                }
                m->refusing = false;
                Impl::Client c;
                c.fd = cfd;
                ucred cred{};
                socklen_t len = sizeof(cred);
                if (::getsockopt(cfd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) c.caller.pid = cred.pid;
                c.caller.connection = ++m->nextConnection;
                m->clients[cfd] = std::move(c);
            }
        }
        if (fds[3].revents) {
            for (auto& d : m->painter.take()) {
                auto it = m->clients.find(d.fd);
                if (it == m->clients.end() || it->second.caller.connection != d.connection || !it->second.waiting) continue;
                it->second.waiting = false;
                m->queue(it->second, d.result + "\n");
                serve(it->second);
            }
        }
        if (fds[4].revents) {
            for (auto& d : m->parser.take()) {
                auto it = m->clients.find(d.fd);
                const bool asked = it != m->clients.end() && it->second.caller.connection == d.connection && it->second.waiting;
                if (asked) {
                    it->second.waiting = false;
                    it->second.parsing = 0;
                    respond(it->second, d.result);
                }
                // A large request is let go beside the loop too, answered or not.
                if (d.result) m->parser.release(std::move(d.result));
                if (asked) serve(it->second);
            }
        }
        for (size_t i = kFirstClient; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            int fd = fds[i].fd;
            auto found = m->clients.find(fd);
            if (found == m->clients.end()) continue;
            auto& client = found->second;
            if (fds[i].revents & POLLOUT) m->flush(client);
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                // What the socket holds, up to 4 MB a round: a window's picture is read in a few rounds, however
                // long the rounds are, and one client holds the others only so long.
                char buf[65536];
                for (int reads = 0; reads < 64; ++reads) {
                    ssize_t got = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
                    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                        break;   // nothing more for now
                    } else if (got == 0) {
                        client.ended = true;
                        break;
                    } else if (got < 0) {
                        client.dropping = true;
                        break;
                    }
                    client.in.append(buf, static_cast<size_t>(got));
                    if (size_t(got) < sizeof(buf) || client.in.size() > kMaxLine) break;
                }
            }
            serve(client);
            // Gone both ways while its picture is drawn: nobody can take the answer, and the hang-up would wake the
            // loop again and again until it came.
            if ((fds[i].revents & (POLLHUP | POLLERR)) && client.waiting) client.dropping = true;
        }
        std::vector<int> gone;
        for (auto& [fd, c] : m->clients) {
            if (c.dropping) gone.push_back(fd);
        }
        for (int fd : gone) drop(fd);
    }
    return 0;
}

}  // namespace platform::desktop
