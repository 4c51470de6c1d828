#include "handrel/Sky.hpp"

#include <map>
#include <mutex>
#include <string>

#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"

namespace mv::Sky {

using platform::desktop::Desktop;

namespace {
std::mutex g_mutex;
std::map<std::string, bool, std::less<>> g_table;
}  // namespace

void forgetBindings() {
    std::lock_guard lock(g_mutex);
    g_table.clear();
}

bool bound(std::string_view name) {
    std::lock_guard lock(g_mutex);
    auto& table = g_table;
    auto it = table.find(name);
    if (it != table.end()) return it->second;
    bool has = Desktop::shared().hasPrivateFunction(name);
    table.emplace(std::string(name), has);
    return has;
}

std::optional<int> frontProcess(uint64_t& psn) {
    if (!bound(platform::desktop::privateFn::frontProcess)) return std::nullopt;
    return Desktop::shared().frontProcess(psn);
}
std::optional<int> processPID(uint64_t psn, int32_t& pid) {
    if (!bound(platform::desktop::privateFn::processPid)) return std::nullopt;
    return Desktop::shared().processPid(psn, pid);
}
std::optional<int> processForPid(int32_t pid, uint64_t& psn) {
    if (!bound(platform::desktop::privateFn::processForPid)) return std::nullopt;
    return Desktop::shared().processForPid(pid, psn);
}
std::optional<int> postRecord(uint64_t psn, const std::array<uint8_t, 248>& record) {
    if (!bound(platform::desktop::privateFn::postEventRecord)) return std::nullopt;
    return Desktop::shared().postEventRecord(psn, record);
}
std::optional<int> axGetWindow(const platform::desktop::AXElement& element, uint32_t& window) {
    if (!bound(platform::desktop::privateFn::axGetWindow)) return std::nullopt;
    return Desktop::shared().axWindowNumber(element, window);
}

std::array<uint8_t, 248> focusRecord(uint32_t window, bool focus) {
    std::array<uint8_t, 248> r{};
    r[4] = 0xF8;
    r[8] = 0x0D;
    r[60] = static_cast<uint8_t>(window & 0xFF);
    r[61] = static_cast<uint8_t>((window >> 8) & 0xFF);
    r[62] = static_cast<uint8_t>((window >> 16) & 0xFF);
    r[63] = static_cast<uint8_t>((window >> 24) & 0xFF);
    r[138] = focus ? 1 : 2;
    return r;
}

bool focus(int32_t pid, uint32_t window, bool on) {
    if (!bound(platform::desktop::privateFn::postEventRecord) || !bound(platform::desktop::privateFn::processForPid))
        return false;
    uint64_t psn = 0;
    auto st = processForPid(pid, psn);
    if (!st || *st != 0) return false;
    // Focus is given only while the run may still act; taking it away is a restore and always goes out.
    std::optional<int> posted;
    if (on) {
        if (!throughInputGate([&] { posted = postRecord(psn, focusRecord(window, true)); })) return false;
    } else {
        posted = postRecord(psn, focusRecord(window, false));
    }
    pauseMs(40);
    return posted && *posted == 0;
}

std::array<uint8_t, 248> keyRecord(uint32_t window, int which) {
    std::array<uint8_t, 248> r{};
    r[4] = 0xF8;
    r[8] = static_cast<uint8_t>(which);
    for (size_t i = 32; i <= 47; ++i) r[i] = 0xFF;
    r[58] = 0x10;
    r[60] = static_cast<uint8_t>(window & 0xFF);
    r[61] = static_cast<uint8_t>((window >> 8) & 0xFF);
    r[62] = static_cast<uint8_t>((window >> 16) & 0xFF);
    r[63] = static_cast<uint8_t>((window >> 24) & 0xFF);
    return r;
}

std::optional<uint32_t> windowID(const platform::desktop::AXElement& element) {
    uint32_t id = 0;
    auto st = axGetWindow(element, id);
    if (!st || *st != 0 || id == 0) return std::nullopt;
    return id;
}

bool makeKey(int32_t pid, uint32_t window) {
    platform::desktop::AXElement app{pid, ""};
    platform::desktop::AXValue focused, element;
    auto& desk = Desktop::shared();
    if (desk.copyAttribute(app, "AXFocusedWindow", focused) == 0 && focused.element()) {
        auto id = windowID(*focused.element());
        if (id && *id == window && desk.copyAttribute(app, "AXFocusedUIElement", element) == 0 && element.element()) return true;
    }
    if (!bound(platform::desktop::privateFn::postEventRecord) || !bound(platform::desktop::privateFn::processForPid)) return false;
    uint64_t psn = 0;
    auto st = processForPid(pid, psn);
    if (!st || *st != 0) return false;
    std::optional<int> first, second;
    if (!throughInputGate([&] { first = postRecord(psn, keyRecord(window, 1)); })) return false;
    if (!first || *first != 0) return false;
    if (!throughInputGate([&] { second = postRecord(psn, keyRecord(window, 2)); })) return false;
    if (!second || *second != 0) return false;
    pauseMs(300);
    return true;
}

}  // namespace mv::Sky
