#pragma once
// Board records as the sync service writes them, for the board's tests.
#include <string>
#include <vector>

#include "platform/base/Json.hpp"

namespace mv::boardsamples {

using platform::base::Json;

// A task with only its required keys.
Json task(const std::string& id, const std::string& turn = "", const std::string& changedAt = "2026-12-15T09:00:00Z");
// A task with every key, in the service's order.
Json fullTask(const std::string& id);
Json who(const std::string& host, const std::string& session, bool verified = true);
Json event(const std::string& kind, const std::string& id, const Json& payload = Json::object());
Json detail(const std::string& id);
Json waiting(const std::string& requestId, const std::string& askId, const std::string& kind = "approval");
// A snapshot of these tasks with a needs-you summary, a briefing, quiet lists and sends.
Json snapshot(const std::vector<Json>& tasks, double atMillis = 1797292800000.0);
// One with every member, in the service's order.
Json fullSnapshot();

}  // namespace mv::boardsamples
