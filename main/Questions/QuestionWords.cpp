// The question view's wording of a request and its test of whether a draft answers it.
#include "main/Questions/QuestionView.hpp"
#include "platform/ui/Context.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace {

using platform::base::Text;

bool wordsEndWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string QuestionView::approvalTitle(const std::optional<std::string>& tool, std::optional<bool> zh) {
    auto pick = [c = zh.value_or(UILanguage::isChinese())](const char* z, const char* e) { return std::string(c ? z : e); };
    const std::string t = tool.value_or("");
    if (t == "Bash" || t == "run_terminal_cmd" || t == "run_terminal_command_v2" || t == "shell")
        return pick("要运行命令", "wants to run a command");
    if (t == "Write") return pick("要写文件", "wants to write a file");
    if (t == "Edit" || t == "MultiEdit") return pick("要改文件", "wants to edit a file");
    if (t == "request_permissions") return pick("要放宽权限", "wants broader permissions");
    if (t == "WebFetch") return pick("要访问网页", "wants to visit a web page");
    return pick("需要你批准一项操作", "needs your approval for an action");
}

std::optional<std::string> QuestionView::firstLine(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string t = Text::trim(*text);
    if (t.empty()) return std::nullopt;
    auto nl = t.find('\n');
    return nl == std::string::npos ? t : t.substr(0, nl);
}

std::string QuestionView::consequence(const std::string& text, std::optional<bool> zh) {
    static const char* const kReads[] = {"未答复时", "不答", "不回答", "答了", "回答了", "影响", "if you",
                                         "if not", "unanswered", "no answer", "without an answer"};
    const std::string lower = Text::lowercase(text);
    for (const char* p : kReads)
        if (lower.rfind(p, 0) == 0) return text;
    return std::string(zh.value_or(UILanguage::isChinese()) ? "不答：" : "If unanswered: ") + text;
}

std::pair<std::string, bool> QuestionView::recommended(const std::string& label) {
    for (std::string_view marker : {"(Recommended)", "（Recommended）", "（推荐）", "(推荐)"}) {
        if (!wordsEndWith(label, marker)) continue;
        return {Text::trimBlanks(std::string_view(label).substr(0, label.size() - marker.size())), true};
    }
    return {label, false};
}

bool QuestionView::isChinese(platform::ui::Context& ctx) {
    if (auto asked = ctx.env(platform::ui::env::language)) return *asked == platform::ui::Language::zh;
    return UILanguage::isChinese();
}

bool QuestionView::answered(const Question& question, const Draft& draft) {
    if (draft.declined || !draft.picked.empty()) return true;
    return question.text && !Text::trim(draft.written).empty();
}

}  // namespace mv
