#pragma once
// Real processes for the scanner to find: started with chosen descriptors, user and folder, and ended with the test.
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace mv::procket::testing {

inline constexpr const char* kNode = "/usr/bin/node";
inline constexpr uid_t kNobody = 65534;

std::string procketPath();

// A descriptor the test owns; closed when it goes.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept;
    ~Fd();
    void reset();
};

std::pair<Fd, Fd> makePipe();                 // read end, write end
std::pair<Fd, Fd> makeSocketPair();           // two connected unnamed local stream sockets
std::pair<Fd, Fd> makeTerminal();             // controller, terminal
void writeAll(int fd, const std::string& bytes);

struct Options {
    std::vector<std::pair<int, int>> fds;     // (descriptor in the child, descriptor of the test)
    std::string cwd;
    std::optional<uid_t> uid;                 // all of real, effective and saved
    std::optional<uid_t> parentEffectiveUid;  // start through a parent whose effective user id is this
};

// A started process, killed and reaped when it goes.
class Child {
public:
    Child() = default;
    Child(Child&& o) noexcept;
    Child& operator=(Child&&) = delete;
    ~Child();

    static Child start(const std::string& exe, const std::vector<std::string>& argv, const Options& options);

    pid_t pid() const { return pid_; }
    pid_t parentPid() const { return middle_ > 0 ? middle_ : ::getpid(); }
    void end(); // kill and reap now
    int wait(); // reap after it ended by itself; the wait status

private:
    pid_t pid_ = -1;
    pid_t middle_ = -1;
    bool reaped_ = false;
};

// The tool script: says "ready" on standard error once started, then idles on a timer.
// SIGUSR2 makes it open one more descriptor.
std::string toolScript();
// A node tool process with the given argument list after the executable path, whose standard error is read for
// readiness. Standard input and output come from the options; standard error is added here.
Child startTool(const std::vector<std::string>& argv, Options options);
bool waitReady(int fd, int timeoutMs = 10000);

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};
// Runs the built procket with these arguments, optionally as another user.
Run runProcket(const std::vector<std::string>& args, std::optional<uid_t> uid = std::nullopt);

} // namespace mv::procket::testing
