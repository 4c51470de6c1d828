#include "main/Companion/Zuli.hpp"

#include "main/Companion/Buddy.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "platform/loop/Queue.hpp"

namespace mv::Zuli {

namespace {
ConsoleModel* g_zuliConsole = nullptr;
}

std::deque<ZuliEvent>& log() {
    static std::deque<ZuliEvent>* events = new std::deque<ZuliEvent>();
    return *events;
}

void append(ZuliEvent event) {
    auto& l = log();
    l.push_back(std::move(event));
    while (l.size() > kLogLimit) l.pop_front();
}

ConsoleModel* console() { return g_zuliConsole; }
void setConsole(ConsoleModel* model) { g_zuliConsole = model; }

ZuliEvent say(std::optional<std::string> line, std::optional<ZuliMotion> motion, const std::string& op,
              std::optional<std::string> sessionKey, double seconds, double now, double settle,
              std::function<bool()> unless) {
    if (line && g_zuliConsole) g_zuliConsole->say(*line, sessionKey, seconds);
    bool moved = false;
    if (motion && settle <= 0) {
        moved = Buddy::shared().perform(*motion, op, now);
    } else if (motion) {
        platform::loop::Queue::main().asyncAfter(settle, [m = *motion, op, now, unless = std::move(unless)] {
            if (unless && unless()) return;
            if (!Buddy::shared().perform(m, op, now)) return;
            auto& l = log();
            for (auto it = l.rbegin(); it != l.rend(); ++it)
                if (it->op == op) {
                    it->moved = true;
                    return;
                }
        });
    }
    ZuliEvent e{now, op, std::move(line), motion, moved};
    append(e);
    return e;
}

}  // namespace mv::Zuli
