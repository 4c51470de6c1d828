#include "main/Operations/VondOperationWords.hpp"

#include "main/Sync/UILanguage.hpp"
#include "main/Sync/Wordings.hpp"

namespace mv::VondOperationWords {

std::string sentence(const std::optional<std::string>& kind, bool readOnly, const std::string& app) {
    return sentence(kind, readOnly, app, UILanguage::isChinese());
}

std::string sentence(const std::optional<std::string>& kind, bool readOnly, const std::string& app, bool zh) {
    std::string k = kind.value_or("");
    if (k == "send") return zh ? "Vond 正在替你在 " + app + " 里打字" : "Vond is typing in " + app + " for you";
    if (k == "new")
        return zh ? "Vond 正在替你在 " + app + " 里新建会话" : "Vond is starting a new session in " + app + " for you";
    if (k == "fork") return zh ? "Vond 正在替你在 " + app + " 里 fork 会话" : "Vond is forking a session in " + app + " for you";
    if (k == "settings") {
        if (readOnly)
            return zh ? "Vond 正在替你读 " + app + " 的会话设置" : "Vond is reading a session's settings in " + app + " for you";
        return zh ? "Vond 正在替你改 " + app + " 的会话设置" : "Vond is changing a session's settings in " + app + " for you";
    }
    if (!app.empty()) return zh ? "Vond 正在替你操作 " + app : "Vond is working in " + app + " for you";
    return zh ? "Vond 正在替你操作这台 Mac" : "Vond is working on this Mac for you";
}

std::optional<std::string> pending(long long queued, bool blocked, const std::optional<std::string>& error) {
    bool zh = UILanguage::isChinese();
    std::string out;
    if (queued >= 1) out = queuedLine(queued, blocked);
    if (error && !error->empty()) {
        if (!out.empty()) out += zh ? "；" : "; ";
        out += (zh ? "上一个操作没能开始：" : "The last operation couldn't start: ") + *error;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace mv::VondOperationWords
