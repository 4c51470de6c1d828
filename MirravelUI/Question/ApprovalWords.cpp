#include "MirravelUI/Question/ApprovalWords.hpp"

namespace mv {

std::string ApprovalWords::pending(int n, MvLanguage lang) {
    const std::string s = std::to_string(n);
    return lang.pick(s + " 秒后批准", n == 1 ? "Approving in 1 second" : "Approving in " + s + " seconds");
}

std::string ApprovalWords::rejection(const ApproveStyle& style, MvLanguage lang) {
    return style.kind == ApproveStyle::click ? lang.pick("不允许", "Don't Allow") : lang.pick("拒绝", "Reject");
}

std::string ApprovalWords::biometricName(const std::string& name, MvLanguage lang) {
    return name == "Face ID" ? lang.pick("面容 ID", "Face ID") : name;
}

std::string ApprovalWords::notRecognized(MvLanguage lang) { return lang.pick("没认出来，再试一次", "Not recognized. Try again"); }

std::string ApprovalWords::noFaceID(MvLanguage lang) {
    return lang.pick("这台手机没有设面容 ID，到 Mac 上处理", "This phone has no Face ID set up. Handle it on the Mac");
}

std::string ApprovalWords::faceReason(MvLanguage lang) { return lang.pick("批准 Agent 的请求", "Approve the agent's request"); }

std::string ApprovalWords::tap(MvLanguage lang) { return lang.pick("批准", "Approve"); }

std::string ApprovalWords::faceReuse(int n, MvLanguage lang) {
    const std::string s = std::to_string(n);
    return lang.pick("刚验证过面容 ID，" + s + " 秒内批准不用再验；拒绝本来就不用。",
                     "Face ID was just checked. Approving within " + s + " s needs no second check; rejecting never does.");
}

}  // namespace mv
