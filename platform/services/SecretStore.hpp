#pragma once
// The desktop's secret service (org.freedesktop.secrets) through libsecret, as the key store's first choice: on
// the session bus (the caller makes sure one is named, so none is ever autolaunched), in a session whose secrets
// cross the bus encrypted (a service that offers only the plain algorithm is not used), with prompts refused at
// once: an item that only a prompt would reach counts as locked. Every call has a time limit, after which it
// fails; calls take one lock, so they may come from any thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::services::SecretStore {

enum class Status { ok, notFound, locked, failed };

struct Item {
    std::string service;
    std::optional<std::string> account;   // an item of the service may lack one
    std::string label;
};

class Connection {
public:
    // Opens a session with the service within `timeLimit` seconds; none, with the reason in `why`, when the bus or
    // the service does not answer in time, there is no service, or it would take secrets in the clear.
    static std::shared_ptr<Connection> open(double timeLimit, std::string* why);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Status read(const std::string& service, const std::string& account, std::string* data);
    Status add(const std::string& service, const std::string& account, const std::string& label, const std::string& data);
    Status remove(const std::string& service, const std::string& account);
    Status list(const std::string& service, std::vector<Item>* items);

    double callTimeLimit = 5;

private:
    Connection() = default;
    struct State;
    std::unique_ptr<State> m;
};

}  // namespace platform::services::SecretStore
