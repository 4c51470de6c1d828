#include "main/Sessions/VondSearch.hpp"

#include "main/Return/VondSitreps.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Board/VondContent.hpp"
#include "main/Sync/VondUI.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace pb = platform::base;
using pb::Json;
using pb::Text;

namespace {
// A recall that takes longer than this is ended and reported like any failed request.
constexpr double kRecallTimeLimit = 30;
}  // namespace

std::string VondSearch::Hit::label() const { return label(UILanguage::isChinese()); }

std::string VondSearch::Hit::label(bool zh) const {
    if (kind == "session") return zh ? "会话" : "Session";
    if (kind == "sitrep") return zh ? "简报" : "Sitrep";
    if (kind == "idea") return zh ? "灵感" : "Idea";
    if (kind == "step") return zh ? "子任务" : "Subtask";
    if (kind == "area") return zh ? "领域" : "Area";
    return zh ? "任务" : "Task";
}

VondSearch::~VondSearch() {
    if (m_endCall) m_endCall();
}

void VondSearch::cancel() {
    m_wait.cancel();
    if (auto end = std::move(m_endCall)) {
        m_endCall = nullptr;
        end();
    }
    loading.set(false);
}

void VondSearch::find(const std::string& rawQuery, const std::vector<FrontierSession>& sessions) {
    // A superseded query's child is ended, not left to finish.
    m_wait.cancel();
    if (auto end = std::move(m_endCall)) {
        m_endCall = nullptr;
        end();
    }
    uint64_t own = ++generation;
    std::string query = Text::trim(rawQuery);
    hits.set({});
    error.set(std::nullopt);
    if (query.empty()) {
        loading.set(false);
        return;
    }
    if (Text::graphemeCount(query) > 200) {
        error.set(UILanguage::pick("最多 200 个字；记得的一个词就够了。",
                                   "At most 200 characters; one word you remember is enough."));
        loading.set(false);
        return;
    }
    std::vector<Hit> local;
    for (auto& s : sessions) {
        std::string step = s.currentStep.value_or("");
        if (!Text::containsIgnoringCase(s.title, query) && !Text::containsIgnoringCase(step, query)) continue;
        Hit h;
        h.id = s.id;
        h.kind = "session";
        h.title = s.title;
        h.quote = step;
        h.sessionKey = s.id;
        local.push_back(std::move(h));
    }
    hits.set(std::move(local));
    loading.set(true);
    // A cancelled wait reports on the next turn, which may come after this search is gone.
    std::weak_ptr<bool> alive = m_alive;
    m_wait = platform::loop::Task::sleep(0.3, [this, alive, own, query](bool finished) {
        if (alive.expired()) return;
        if (!finished) {
            if (generation == own) loading.set(false);
            return;
        }
        request(own, query);
    });
}

void VondSearch::request(uint64_t own, std::string query) {
    Json params = {{"q", query}, {"lang", UILanguage::isChinese() ? "zh" : "en"}, {"limit", 20}};
    m_endCall = VondContent::callCancellable("recall", params, kRecallTimeLimit, [this, own](VondContent::Result r) {
        if (generation != own) return;   // a newer query decides
        m_endCall = nullptr;
        if (r.data) {
            auto found = read(*r.data);
            hits.modify([&](std::vector<Hit>& list) { list.insert(list.end(), found.begin(), found.end()); });
        } else if (r.failure) {
            error.set(r.failure->message);
        } else {
            error.set(UILanguage::pick("状态待更新，请重试。", "Status unavailable. Try again."));
        }
        loading.set(false);
    });
}

std::vector<VondSearch::Hit> VondSearch::read(const Json& reply) {
    std::vector<Hit> out;
    const Json* matches = reply.is_object() ? pb::array(reply, "matches") : nullptr;
    if (!matches) return out;
    for (auto& m : *matches) {
        if (!m.is_object()) continue;
        std::string kind = pb::str(m, "kind").value_or("ask");
        std::string quote;
        bool quoted = false;
        if (const Json* on = pb::array(m, "matched_on"))
            for (auto& o : *on)
                if (o.is_object())
                    if (auto q = pb::str(o, "quote")) {
                        quote = *q;
                        quoted = true;
                        break;
                    }
        if (!quoted) quote = pb::str(m, "hit").value_or("");
        if (kind == "sitrep") {
            if (auto sid = pb::str(m, "sitrep_id")) {
                Hit h;
                h.id = *sid;
                h.kind = "sitrep";
                h.title = "Zuli \u00B7 " + VondUI::dayAndTime(pb::str(m, "at"));
                h.quote = quote;
                out.push_back(std::move(h));
                continue;
            }
        }
        std::string objectKey = kind == "step" ? "subtask" : kind == "idea" ? "entry" : kind;
        std::string idKey = kind == "step" ? "subtask_id" : kind == "idea" ? "entry_id" : kind == "area" ? "area_id" : "ask_id";
        static const Json empty = Json::object();
        const Json* object = pb::object(m, objectKey);
        if (!object) object = &empty;
        auto objectId = pb::str(*object, idKey);
        if (!objectId) continue;
        Hit h;
        h.id = kind + ":" + *objectId;
        h.kind = kind;
        h.title = pb::str(*object, "title").value_or(pb::str(*object, "name").value_or(quote));
        h.quote = quote;
        h.askID = kind == "ask" ? objectId : pb::str(*object, "ask_id");
        h.areaID = kind == "area" ? objectId : pb::str(*object, "area_id");
        h.objectID = objectId;
        out.push_back(std::move(h));
    }
    return out;
}

void VondSearch::open(const Hit& hit, const std::function<void(const std::string&)>& session,
                      const std::function<void(const std::string&)>& ask) {
    if (hit.sessionKey) return session(*hit.sessionKey);
    if (hit.kind == "sitrep") {
        VondSitreps::shared().selected.set(hit.id);
        VondNavigation::brief();
        return;
    }
    if (hit.kind == "ask" && hit.askID) ask(*hit.askID);
}

}  // namespace mv
