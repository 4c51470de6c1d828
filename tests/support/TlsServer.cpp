#include "tests/support/TlsServer.hpp"

#include "tests/support/WorldProcesses.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace mv::testkit {

namespace {
std::atomic<int> g_serverCount{0};
}

TlsServer::TlsServer(std::vector<std::string> hosts) : m_hosts(std::move(hosts)) {
    const char* tree = std::getenv("MV_TEST_TREE");
    std::string base = tree && *tree ? tree : "/tmp";
    m_dir = base + "/tls-" + std::to_string(::getpid()) + "-" + std::to_string(g_serverCount++);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string script = std::string(MV_PEERS_DIR) + "/download/server.mjs";
    std::vector<std::string> args{"/usr/bin/node", script, m_dir};
    for (const auto& h : m_hosts) args.push_back(h);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    if (rc != 0) {
        ::close(out[0]);
        return;
    }
    m_pid = pid;
    // The first line says the port; making the certificates takes a moment.
    std::string line = firstLine(out[0], 30);
    ::close(out[0]);
    auto at = line.find("\"port\":");
    if (at != std::string::npos) m_port = std::atoi(line.c_str() + at + 7);
    m_ca = m_dir + "/ca.pem";
}

TlsServer::~TlsServer() {
    if (m_stdin >= 0) ::close(m_stdin);
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

void TlsServer::routes(const std::string& json) {
    std::string tmp = m_dir + "/routes.json.tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << json;
    }
    std::rename(tmp.c_str(), (m_dir + "/routes.json").c_str());
}

std::vector<std::string> TlsServer::requests() const {
    std::vector<std::string> out;
    std::ifstream f(m_dir + "/requests.jsonl");
    std::string line;
    while (std::getline(f, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

}  // namespace mv::testkit
