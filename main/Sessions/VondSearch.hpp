#pragma once
// Recall search: one word the person remembers finds this Mac's sessions at once and, after a 0.3 s pause in
// the typing, what the sync service remembers (sitreps, tasks, subtasks, ideas, areas) through `recall`.
// One query at a time: a newer query supersedes the older one, whose wait is cancelled, whose child is ended
// and whose late reply changes nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/Records/LocalSessionsModel.hpp"
#include "platform/base/JsonFwd.hpp"
#include "platform/loop/Task.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondSearch final : public platform::observe::ObservableObject {
public:
    struct Hit {
        std::string id;
        std::string kind;     // "session", or the match's kind ("ask", "step", "idea", "area", "sitrep" ...)
        std::string title;
        std::string quote;
        std::optional<std::string> askID;
        std::optional<std::string> sessionKey;   // local session hits only
        std::optional<std::string> areaID;
        std::optional<std::string> objectID;
        // The word of the kind: "Session", "Sitrep", "Idea", "Subtask", "Area", else "Task"; in the
        // process-wide language, or in the one a view draws in.
        std::string label() const;
        std::string label(bool zh) const;
        bool operator==(const Hit&) const = default;
    };

    VondSearch() = default;
    ~VondSearch() override;

    platform::observe::Published<std::vector<Hit>> hits{this};
    platform::observe::Published<bool> loading{this, false};
    platform::observe::Published<std::optional<std::string>> error{this};
    uint64_t generation = 0;   // renewed by every search

    // Replaces the hits with those of the query (main thread).
    void find(const std::string& query, const std::vector<FrontierSession>& sessions);
    // Ends the running search: its wait, or its child. The local hits stay.
    void cancel();
    bool requestInFlight() const { return static_cast<bool>(m_endCall); }

    static std::vector<Hit> read(const platform::base::Json& reply);
    static void open(const Hit& hit, const std::function<void(const std::string&)>& session,
                     const std::function<void(const std::string&)>& ask);

private:
    void request(uint64_t own, std::string query);
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    platform::loop::Task m_wait;
    std::function<void()> m_endCall;
};

}  // namespace mv
