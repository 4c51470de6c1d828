#include "platform/services/WidgetCenter.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"

namespace platform::services {

WidgetCenter& WidgetCenter::shared() {
    static WidgetCenter* center = new WidgetCenter();
    return *center;
}

std::string WidgetCenter::reloadMarkPath(const std::string& groupContainer) {
    return base::joinPath(groupContainer, reloadMarkName);
}

void WidgetCenter::reloadAllTimelines(const std::string& groupContainer) {
    ++m_requests;
    base::makeDirs(groupContainer, 0700);
    // Opened for writing and closed: the close is what the host hears. Whatever else stands there (a link,
    // a FIFO nobody reads) is refused at once instead of followed or waited on.
    int fd = ::open(reloadMarkPath(groupContainer).c_str(),
                    O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        static bool logged = false;
        if (!logged) base::Log::line("WidgetCenter", "cannot touch the widget host's reload mark");
        logged = true;
        return;
    }
    ::close(fd);
}

}  // namespace platform::services
