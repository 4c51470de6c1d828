#pragma once
// What the allow-rule tests share: the sync service as the test answers it, and a sample approval request.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main/Hosts/VondAllowRules.hpp"
#include "platform/base/Json.hpp"

namespace mv::allowkit {

// Every call waits until the test replies or fails it, oldest first.
struct ServiceCalls {
    struct Pending { std::string method; platform::base::Json params; std::function<void(VondContent::Result)> done; };
    std::vector<Pending> pending;
    std::vector<std::string> methods;   // every method called, in order
    void install(VondAllowRules& m) {
        m.call = [this](const std::string& method, const platform::base::Json& params,
                        std::function<void(VondContent::Result)> done) {
            methods.push_back(method);
            pending.push_back({method, params, std::move(done)});
        };
    }
    std::string next() const { return pending.empty() ? "" : pending.front().method; }
    void reply(platform::base::Json data) {
        VondContent::Result r;
        r.data = std::move(data);
        finish(std::move(r));
    }
    void failWith(std::string message) {
        VondContent::Result r;
        r.failure = VondContent::Failure{std::move(message), std::nullopt, false};
        finish(std::move(r));
    }

private:
    void finish(VondContent::Result r) {
        ASSERT_FALSE(pending.empty());
        auto p = std::move(pending.front());
        pending.erase(pending.begin());
        p.done(std::move(r));
    }
};

inline QuestionModel::Question approval(std::string id) {
    QuestionModel::Question q;
    q.id = std::move(id);
    q.approval = QuestionModel::Approval{};
    return q;
}

}  // namespace mv::allowkit
