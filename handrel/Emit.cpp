#include "handrel/Emit.hpp"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "handrel/HandrelState.hpp"
#include "handrel/ReplyJson.hpp"
#include "platform/base/Json.hpp"

namespace mv {

using platform::base::Json;

namespace {
std::mutex g_outputMutex;
}

void emit(const Json& value) {
    auto& st = handrelState();
    bool replaced = false;
    std::string line;
    if (st.droppedWhileLocked && value.is_object() && value.contains("ok") && value["ok"] == true) {
        line = encodeReply(Json{{"error", "the screen locked; input was withheld from the lock screen"},
                                {"locked", true},
                                {"ok", false}});
        replaced = true;
    } else {
        line = encodeReply(value);
    }
    line += '\n';
    {
        // One write for the whole line keeps a reader from ever seeing half of it; the lock keeps the
        // capture service's writers from interleaving theirs.
        std::lock_guard lock(g_outputMutex);
        size_t off = 0;
        while (off < line.size()) {
            ssize_t n = ::write(st.outputFd, line.data() + off, line.size() - off);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
    }
    if (replaced) endRun(1);
}

void fail(std::string_view message) {
    emit(Json{{"ok", false}, {"error", std::string(message)}});
    endRun(1);
}

void endRun(int code) { throw HandrelExit{code}; }

}  // namespace mv
