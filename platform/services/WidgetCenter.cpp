#include "platform/services/WidgetCenter.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"

namespace platform::services {

WidgetCenter& WidgetCenter::shared() {
    static WidgetCenter* center = new WidgetCenter();
    return *center;
}

std::string WidgetCenter::reloadLogPath() {
    auto dir = base::Env::get("MIRRAVEL_WIDGET_HOST_DIR");
    std::string folder = dir && !dir->empty() ? *dir : base::Places::dataHome() + "/mirravel/widget-host";
    return folder + "/reloads";
}

void WidgetCenter::reloadAllTimelines() {
    ++m_requests;
    auto path = reloadLogPath();
    base::makeDirs(path.substr(0, path.rfind('/')), 0700);
    int fd = base::openAppend(path, 0600);
    if (fd < 0) {
        static bool logged = false;
        if (!logged) base::Log::line("WidgetCenter", "cannot append to the widget host's reload log");
        logged = true;
        return;
    }
    char line[64];
    int n = std::snprintf(line, sizeof line, "reload %.3f\n", loop::Clock::current().now());
    if (n > 0 && ::write(fd, line, size_t(n)) != n) base::Log::line("WidgetCenter", "short write to the reload log");
    ::close(fd);
}

}  // namespace platform::services
