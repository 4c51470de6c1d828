#pragma once
// Sitreps, shifts and a scripted sync service for the tests of the handover.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/Records/ShiftLog.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Json.hpp"

namespace mv::testkit {

using Json = platform::base::Json;

// The keys a sitrep cannot do without.
inline const std::vector<const char*> kSitrepRequired{"id", "at", "window", "sleep", "actions", "untouched", "proposals"};

// A sitrep with every required key; `to` is its window's end.
inline Json sitrepJson(const std::string& id, double to, Json actions = Json::array()) {
    return Json{{"id", id},
                {"at", platform::base::isoUTC(to)},
                {"window", {{"from", platform::base::isoUTC(to - 3600)}, {"to", platform::base::isoUTC(to)}}},
                {"sleep", false},
                {"actions", std::move(actions)},
                {"untouched", 0},
                {"proposals", 0}};
}

inline Json action(const std::string& kind, const std::string& at, Json extra = Json::object()) {
    Json a{{"kind", kind}, {"at", at}, {"after", Json::array()}};
    for (auto& [k, v] : extra.items()) a[k] = v;
    return a;
}

inline ShiftRecord shiftAt(const std::string& id, double returned, std::optional<double> minutesAway = std::nullopt) {
    ShiftRecord r;
    r.id = id;
    r.returnedAt = returned;
    if (minutesAway) r.leftAt = returned - *minutesAway * 60;
    return r;
}

// The sync service as a test plays it: every request waits until the test answers it.
struct ScriptedService {
    struct Request {
        std::string method;
        Json params;
        std::function<void(VondContent::Result)> done;
        bool answered = false;
    };
    std::vector<Request> requests;

    std::function<void(const std::string&, const Json&, std::function<void(VondContent::Result)>)> call() {
        return [this](const std::string& m, const Json& p, std::function<void(VondContent::Result)> d) {
            requests.push_back({m, p, std::move(d)});
        };
    }
    size_t open() const {
        size_t n = 0;
        for (auto& r : requests) n += !r.answered;
        return n;
    }
    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (auto& r : requests) out.push_back(r.method);
        return out;
    }
    // Answers the oldest open request (of a method, when given).
    bool reply(const Json& data, const std::string& method = {}) { return finish(ok(data), method); }
    bool fail(const std::string& message = "unreachable", const std::string& method = {}) {
        VondContent::Result r;
        r.failure = VondContent::Failure{message};
        return finish(std::move(r), method);
    }
    // Answers the open request that asked for this id.
    bool replyTo(const Json& data, const std::string& id) {
        for (auto& q : requests)
            if (!q.answered && q.params.is_object() && q.params.value("id", "") == id) {
                q.answered = true;
                auto done = q.done;
                done(ok(data));
                return true;
            }
        return false;
    }
    static VondContent::Result ok(Json data) {
        VondContent::Result r;
        r.data = std::move(data);
        return r;
    }
    bool finish(VondContent::Result r, const std::string& method) {
        for (auto& q : requests)
            if (!q.answered && (method.empty() || q.method == method)) {
                q.answered = true;
                auto done = q.done;
                done(std::move(r));
                return true;
            }
        return false;
    }
};

}  // namespace mv::testkit
