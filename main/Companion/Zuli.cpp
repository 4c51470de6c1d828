#include "main/Companion/Zuli.hpp"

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

}  // namespace mv::Zuli
