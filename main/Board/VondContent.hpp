#pragma once
// The one request call to the local sync service: `vond-call <method> <JSON object>`, one JSON reply,
// its data or a worded failure that says whether the service refused for good. Guards against an account
// switch while the request is in flight.
#include <functional>
#include <optional>
#include <string>

#include "platform/base/Json.hpp"

namespace mv::VondContent {

struct Failure {
    std::string message;                // for the person, in the interface language
    std::optional<std::string> code;    // the service's code as received
    bool definitelyRejected = false;    // false: the outcome is unknown (unconfirmed)
    bool operator==(const Failure&) const = default;
    const std::string& localizedDescription() const { return message; }
};

// Exactly one of the three is set.
struct Result {
    std::optional<platform::base::Json> data;     // the reply's data object
    std::optional<Failure> failure;
    std::optional<std::string> serializationError;   // the parameters could not be written as JSON; nothing ran
    bool ok() const { return data.has_value(); }
};

// Main thread. `params` must be a JSON object. The command runs off the main thread; `done` runs on the
// main thread (at once when the parameters cannot be serialised).
void call(const std::string& method, const platform::base::Json& params, std::function<void(Result)> done);

// As call, with a time limit, and ended by the returned call: the child is killed and `done` never runs.
std::function<void()> callCancellable(const std::string& method, const platform::base::Json& params, double timeLimit,
                                      std::function<void(Result)> done);

// The verdict on a reply, given the account identity the board showed before (S0, R0) and after (S1, R1).
struct Account {
    std::optional<std::string> scope;
    std::optional<std::string> revision;
    bool operator==(const Account&) const = default;
};
Result judge(const std::string& method, std::optional<platform::base::Json> reply, const Account& before,
             const Account& after);

// The codes with which the service refuses a request for good.
bool isDefiniteRefusal(const std::optional<std::string>& code);

}  // namespace mv::VondContent
