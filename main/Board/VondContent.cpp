#include "main/Board/VondContent.hpp"

#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Board/VondAsksModel.hpp"

namespace mv::VondContent {
namespace pb = platform::base;

namespace {

Account boardAccount() {
    const auto& snapshot = VondAsksModel::shared().snapshot.get();
    if (!snapshot) return {};
    return {snapshot->account_scope, snapshot->account_revision};
}

Result fail(std::string message, std::optional<std::string> code = std::nullopt, bool definite = false) {
    Result r;
    r.failure = Failure{std::move(message), std::move(code), definite};
    return r;
}

std::string accountChanged() { return UILanguage::pick("账号已切换，请重试。", "The account changed. Try again."); }

std::string messageFor(const std::optional<std::string>& code) {
    if (code == "ask_closed")
        return UILanguage::pick("这个任务已结束，请选择别的任务。", "This task has ended. Choose another task.");
    if (code == "not_found")
        return UILanguage::pick("找不到原来的去处，请重新选择。", "The original destination was not found. Choose again.");
    return UILanguage::pick("状态待更新，请重试。", "Status unavailable. Try again.");
}

}  // namespace

bool isDefiniteRefusal(const std::optional<std::string>& code) {
    return code == "invalid_input" || code == "ask_closed" || code == "not_found" || code == "human_only" ||
           code == "operation_conflict";
}

Result judge(const std::string& method, std::optional<pb::Json> reply, const Account& before,
             const Account& after) {
    if (after.scope != before.scope || after.revision != before.revision) return fail(accountChanged());

    if (reply && reply->is_object() && pb::str(*reply, "status") == "ok") {
        if (const pb::Json* data = pb::object(*reply, "data")) {
            auto scope = pb::str(*reply, "account_scope");
            if (scope && before.scope && *scope != *before.scope) return fail(accountChanged());
            auto revision = pb::str(*reply, "account_revision");
            if (revision && before.revision && *revision != *before.revision) return fail(accountChanged());
            Result r;
            // Moved, not copied: a reply of many megabytes is handed over on the main thread.
            r.data = std::move((*reply)["data"]);
            return r;
        }
    }

    std::optional<std::string> code;
    if (reply && reply->is_object()) {
        if (const pb::Json* error = pb::object(*reply, "error")) code = pb::str(*error, "code");
    }
    if (method == "localDeliverable" && (code == "file_missing" || code == "version_gone" || code == "not_found"))
        return fail(UILanguage::pick("这份文件已不在这台 Mac 上。", "This file is no longer on this Mac."));
    const bool definite = isDefiniteRefusal(code);
    return fail(messageFor(code), code, definite);
}

void call(const std::string& method, const pb::Json& params, std::function<void(Result)> done) {
    const Account before = boardAccount();
    if (!params.is_object()) {
        Result r;
        r.serializationError = "the parameters are not a JSON object";
        done(std::move(r));
        return;
    }
    if (!pb::allFinite(params)) {
        Result r;
        r.serializationError = "invalid number (NaN or infinity) in the parameters";
        done(std::move(r));
        return;
    }
    // Compact, members in the caller's order; invalid UTF-8 is repaired.
    std::string text = pb::dump(params);
    BridgeCLI::run({"vond-call", method, std::move(text)},
                   [method, before, done = std::move(done)](BridgeCLI::Result result) {
                       // The exit code and error line are not consulted: the verdict rests on the JSON.
                       done(judge(method, std::move(result.json), before, boardAccount()));
                   });
}

std::function<void()> callCancellable(const std::string& method, const pb::Json& params, double timeLimit,
                                      std::function<void(Result)> done) {
    const Account before = boardAccount();
    if (!params.is_object() || !pb::allFinite(params)) {
        Result r;
        r.serializationError = "the parameters are not a JSON object of finite values";
        done(std::move(r));
        return [] {};
    }
    return BridgeCLI::runCancellable({"vond-call", method, pb::dump(params)}, timeLimit,
                                     [method, before, done = std::move(done)](BridgeCLI::Result result) {
                                         done(judge(method, std::move(result.json), before, boardAccount()));
                                     });
}

}  // namespace mv::VondContent
