#pragma once
// The wait line: messages typed for a session that is busy, sent when it stops.
#include <string>
#include <vector>

namespace mv {

class LocalSessionsModel;
struct FrontierSession;

class VondWaitLine {
public:
    static VondWaitLine& shared() {
        static VondWaitLine* w = new VondWaitLine();
        return *w;
    }
    // Ticks the wait line on each change of the sessions' list.
    void watch(LocalSessionsModel& sessions) { watched = &sessions; }
    LocalSessionsModel* watched = nullptr;
    // Queues a message for the session; false when nothing was queued (Agent Use is off).
    bool add(const std::string& text, const FrontierSession& session);
    struct Item {
        std::string text;
        std::string session;
    };
    std::vector<Item> items;
};

}  // namespace mv
