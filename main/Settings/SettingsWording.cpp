#include "main/Settings/SettingsWording.hpp"

#include <cmath>
#include <cstdio>

#include "platform/base/Calendar.hpp"
#include "platform/base/Locale.hpp"

namespace mv::SettingsWording {

std::string monthDay(double t) {
    return platform::base::Locale::formatDate(t, "MM-dd", "en_US_POSIX", platform::base::TimeZone::current());
}

std::string appName(const std::string& id) {
    if (id == "claude") return "Claude Code";
    if (id == "codex") return "Codex";
    if (id == "cursor") return "Cursor";
    return id;
}

std::string byteSize(int64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double v = static_cast<double>(bytes);
    int u = -1;
    while (v >= 999.95 && u < 5) {
        v /= 1000;
        ++u;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, v < 100 && u >= 1 ? "%.1f %s" : "%.0f %s", v, units[u]);
    return buf;
}

}  // namespace mv::SettingsWording
