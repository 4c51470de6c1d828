#include "main/Captures/VondCaptureModel.hpp"

#include "main/Sync/UILanguage.hpp"
#include "main/Sync/VondContent.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"

namespace mv {

namespace pb = platform::base;

void VondCaptureModel::save(std::function<void(bool)> done) {
    Draft d = draft.get();
    if (pb::Text::trim(d.text).empty() || saving.get()) return done(false);
    if (d.operation.empty()) d.operation = pb::Uuid::make();
    d.started = true;
    draft.set(d);
    persist();
    saving.set(true);
    pb::Json params = {{"operation_id", d.operation}, {"title", pb::Text::trim(d.text)}, {"owner", {{"kind", "human"}}}};
    VondContent::call("createSubtask", params, [this, op = d.operation, done = std::move(done)](VondContent::Result r) {
        saving.set(false);
        Draft now = draft.get();
        if (now.operation != op) return done(false);   // the draft moved on meanwhile
        const pb::Json* subtask = r.data ? pb::object(*r.data, "subtask") : nullptr;
        auto id = subtask ? pb::str(*subtask, "subtask_id") : std::nullopt;
        if (id) {
            error.set(std::nullopt);
            draft.set(Draft{});
            persist();
            return done(true);
        }
        now.outcome = r.failure && r.failure->definitelyRejected ? "rejected" : "unknown";
        draft.set(now);
        persist();
        error.set(r.failure ? r.failure->message
                            : UILanguage::pick("保存结果待确认，请重试。", "Save is unconfirmed. Try again."));
        done(false);
    });
}

}  // namespace mv
