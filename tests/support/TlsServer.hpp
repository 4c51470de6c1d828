#pragma once
// The loopback HTTPS download stand-in (tests/peers/download/server.mjs), run by Node for one test: a CA made
// for it, a certificate for the named hosts, routes the test rewrites as it goes, and the requests it saw.
#include <string>
#include <vector>

namespace mv::testkit {

class TlsServer {
public:
    // Starts the server in a fresh folder under the test tree; ok() is false when it did not come up.
    explicit TlsServer(std::vector<std::string> hosts);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    const std::string& caFile() const { return m_ca; }
    const std::string& folder() const { return m_dir; }
    const std::vector<std::string>& hosts() const { return m_hosts; }
    // The routes table as JSON text (see the server's header).
    void routes(const std::string& json);
    // One JSON line per request, oldest first.
    std::vector<std::string> requests() const;

private:
    std::vector<std::string> m_hosts;
    std::string m_dir, m_ca;
    int m_port = 0;
    int m_pid = -1;
    int m_stdin = -1;
};

}  // namespace mv::testkit
