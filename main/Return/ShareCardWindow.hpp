#pragma once
// The one share-card window of the process: made on the first show, kept when closed, given a fresh sheet by
// every show.
#include <memory>

#include "main/Records/ShiftLog.hpp"

namespace platform::appkit {
class Window;
}

namespace mv {

class ShareCardWindow {
public:
    static ShareCardWindow& shared();
    void show(const ShiftRecord& record, bool longest);
    platform::appkit::Window* window() const { return m_window.get(); }

private:
    std::unique_ptr<platform::appkit::Window> m_window;
};

}  // namespace mv
