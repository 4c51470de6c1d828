#pragma once
// The wait line: messages typed for a session that is busy, sent when it stops.
namespace mv {

class LocalSessionsModel;

class VondWaitLine {
public:
    static VondWaitLine& shared() {
        static VondWaitLine* w = new VondWaitLine();
        return *w;
    }
    // Ticks the wait line on each change of the sessions' list.
    void watch(LocalSessionsModel& sessions) { watched = &sessions; }
    LocalSessionsModel* watched = nullptr;
};

}  // namespace mv
