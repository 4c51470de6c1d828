#pragma once
// The companion's pose-package updater.
namespace mv {

class ZuliUpdater {
public:
    static ZuliUpdater& shared() {
        static ZuliUpdater* u = new ZuliUpdater();
        return *u;
    }
    // Opens the installed package, schedules the first check after 60 s, watches activation and the network.
    void start() { running = true; ++starts; }
    // Ends the check timer, the network monitor and the observers; removes the folder this process opened.
    void stop() { running = false; ++stops; }
    bool running = false;
    int starts = 0, stops = 0;
};

}  // namespace mv
