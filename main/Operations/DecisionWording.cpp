// The words of one decision of the operation kernel: what it did, what its own script did, who decided and
// how sure the decider was.
#include <cmath>

#include "main/Records/RunState.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace pb = platform::base;
using pb::Json;

namespace {

std::optional<std::string> decisionString(const Json& o, const char* key) {
    if (!o.is_object()) return std::nullopt;
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string RunState::who(const std::string& policy) {
    const bool zh = UILanguage::isChinese();
    const std::string p = lower(policy);
    if (p == "script") return zh ? "脚本" : "the script";
    if (p.find("brem") != std::string::npos) return zh ? "本机 Brem" : "Brem on this Mac";
    if (p.find("quib") != std::string::npos) return zh ? "云端 Quib" : "Quib in the cloud";
    if (p.starts_with("vision:")) return zh ? "云端模型" : "the cloud model";
    if (p.starts_with("local:")) return zh ? "本机模型" : "the local model";
    return zh ? "模型" : "the model";
}

std::string RunState::describe(const Json& action) {
    const bool zh = UILanguage::isChinese();
    const std::string type = decisionString(action, "type").value_or("?");
    std::string suffix;
    if (auto target = decisionString(action, "target")) suffix = zh ? "“" + *target + "”" : " “" + *target + "”";
    const std::string material = decisionString(action, "material").value_or("");
    auto materialOrId = [&] {
        if (auto m = decisionString(action, "material")) return *m;
        return decisionString(action, "id").value_or("");
    };
    auto keys = [&]() -> std::string {
        if (!action.is_object()) return "";
        auto it = action.find("keys");
        if (it == action.end()) return "";
        return it->is_string() ? it->get<std::string>() : pb::dump(*it);
    };
    if (type == "click" || type == "double_click" || type == "right_click") return (zh ? "点击" : "Click") + suffix;
    if (type == "type" || type == "insert_text") return (zh ? "输入文字" : "Type") + suffix;
    if (type == "attach_file") return (zh ? "附上文件 " : "Attach ") + material;
    if (type == "key") return (zh ? "按键 " : "Press ") + keys();
    if (type == "scroll") return (zh ? "滚动" : "Scroll") + suffix;
    if (type == "use_material") return (zh ? "使用素材 " : "Use material ") + materialOrId();
    if (type == "wait") return zh ? "等待" : "Wait";
    if (type == "done") return zh ? "报告完成" : "Report done";
    if (type == "need_human") return zh ? "请求人工处理" : "Ask for a human";
    return type + suffix;
}

std::string RunState::scripted(const Json& action) {
    const bool zh = UILanguage::isChinese();
    auto type = decisionString(action, "type");
    if (!action.is_object() || action.empty() || !type) return describe(action);
    if (*type == "insert_text") return zh ? "把消息写进输入框" : "Writing the message into the box";
    if (*type == "attach_file") {
        auto m = decisionString(action, "material");
        return zh ? "附上文件 " + m.value_or("") : "Attaching " + m.value_or("a file");
    }
    if (*type == "click") {
        if (auto target = decisionString(action, "target"))
            return zh ? "点“" + *target + "”发送" : "Sending with “" + *target + "”";
        return zh ? "点击发送" : "Sending";
    }
    if (*type == "key") {
        auto k = decisionString(action, "keys");
        return zh ? "按 " + k.value_or("") + " 发送" : "Sending with " + k.value_or("a key");
    }
    if (*type == "done") return zh ? "核对对方是否收到…" : "Checking the conversation received it…";
    return describe(action);
}

std::string RunState::decidedBy(const std::string& policy, const Json* usage) {
    const bool zh = UILanguage::isChinese();
    const std::string decider = who(policy);
    std::optional<double> least;
    if (usage && usage->is_object())
        if (auto it = usage->find("picks"); it != usage->end() && it->is_array()) {
            bool objects = true;
            for (auto& pick : *it) objects = objects && pick.is_object();
            if (objects)
                for (auto& pick : *it)
                    if (auto p = pick.find("p"); p != pick.end() && p->is_number()) {
                        double v = p->get<double>();
                        if (!least || v < *least) least = v;
                    }
        }
    // A confidence whose percentage is no sensible whole number is left unsaid.
    if (least) {
        double percent = std::round(*least * 100.0);
        if (std::isfinite(percent) && std::fabs(percent) <= 1e9) {
            std::string n = std::to_string(static_cast<long long>(percent));
            return zh ? decider + "决定 · 把握 " + n + "%" : "Decided by " + decider + " · " + n + "% sure";
        }
    }
    return zh ? decider + "决定" : "Decided by " + decider;
}

}  // namespace mv
