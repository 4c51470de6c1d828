#include "main/Captures/VondServices.hpp"

#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondBoardCapture.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/appkit/Services.hpp"
#include "platform/appkit/Sound.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {

namespace pb = platform::base;
namespace ak = platform::appkit;

namespace {
std::unique_ptr<VondServices>& held() {
    static auto* p = new std::unique_ptr<VondServices>();
    return *p;
}
}  // namespace

void VondServices::registerProvider(VondCaptureModel& capture, Say say) {
    held() = std::make_unique<VondServices>(capture, std::move(say));
    // The handlers reach whichever provider is held when the message comes.
    ak::Services::shared().setProvider({
        {"saveToBoard", [](const ak::ServicesPasteboard& p, const std::string&, std::string&) {
             if (auto* s = current()) s->saveToBoard(p);
         }},
        {"handToAgent", [](const ak::ServicesPasteboard& p, const std::string&, std::string&) {
             if (auto* s = current()) s->handToAgent(p);
         }},
    });
    ak::Services::shared().refresh();
}

VondServices* VondServices::current() { return held().get(); }

std::optional<std::string> VondServices::text(const ak::ServicesPasteboard& pboard) {
    auto s = pboard.string();
    if (!s) return std::nullopt;
    auto t = pb::Text::trim(*s);
    if (t.empty()) return std::nullopt;
    return t;
}

void VondServices::handToAgent(const ak::ServicesPasteboard& pboard) {
    if (auto t = text(pboard)) fill(*t, true);
}

void VondServices::saveToBoard(const ak::ServicesPasteboard& pboard) {
    auto t = text(pboard);
    if (!t) return;
    if (pb::Text::utf16Length(*t) > VondCaptureModel::kMaxUnits) return fill(*t, false);
    auto identity = VondBoardCapture::identity(capture.asks);
    if (!identity) return fill(*t, false);   // the draft says why it cannot be saved yet
    // The attempt is on disk before its request, so a repeat after a lost answer reuses its operation id.
    auto attempt = capture.directAttempt(*t, *identity);
    if (!attempt) return fill(*t, false);
    const std::string op = attempt->operation;
    pb::Json params = {{"operation_id", op}, {"title", *t}, {"owner", {{"kind", "human"}}}};
    std::weak_ptr<bool> alive = m_alive;
    std::string line = *t;
    VondContent::callCancellable("createSubtask", params, VondCaptureModel::kRequestTimeLimit,
                                 [this, alive, op, line](VondContent::Result r) {
        if (alive.expired()) return;
        if (r.ok()) {
            const pb::Json* subtask = pb::object(*r.data, "subtask");
            auto id = subtask ? pb::str(*subtask, "subtask_id") : std::nullopt;
            if (!id) return takeBack(op, line);
            capture.forgetDirect(op);
            say(UILanguage::pick("放进 收件箱", "Added to Inbox"));
            capture.follow.saved(*id, "step", std::nullopt);
            return;
        }
        say(r.failure ? r.failure->message : UILanguage::pick("状态待更新，请重试。", "Status unavailable. Try again."));
        if (r.failure && r.failure->definitelyRejected) {
            capture.forgetDirect(op);
            return fill(line, false);
        }
        takeBack(op, line);
    });
}

bool VondServices::parkStarted() {
    if (!capture.draft.get().started) return true;
    if (capture.setAside(false)) return true;
    say(capture.error.get().value_or(UILanguage::pick("没能放到一边，原快记保留在这里。",
                                                      "Couldn't set the earlier capture aside. It is kept as it was.")));
    return false;
}

void VondServices::takeBack(const std::string& operation, const std::string& text) {
    if (capture.saving.get()) {
        // The attempt stays among the captures to check.
        ak::Sound::beep();
        return;
    }
    if (!parkStarted()) return;
    capture.resume(operation);
    if (capture.draft.get().operation != operation) return fill(text, false);
    if (VondNavigation::capture) VondNavigation::capture();
}

void VondServices::fill(const std::string& text, bool hand) {
    if (capture.saving.get()) {
        ak::Sound::beep();
        return;
    }
    if (!parkStarted()) return;
    auto d = capture.draft.get();
    d.text = text;
    capture.draft.set(d);
    capture.persist();
    auto& open = hand ? VondNavigation::newTask : VondNavigation::capture;
    if (open) open();
}

}  // namespace mv
