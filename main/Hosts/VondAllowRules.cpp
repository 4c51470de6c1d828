#include "main/Hosts/VondAllowRules.hpp"

#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Hosts/AllowRuleOffer.hpp"
#include "main/Records/HostToolsModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/View.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {
namespace pb = platform::base;

namespace {

std::string said(const VondContent::Result& r) {
    return r.failure ? r.failure->localizedDescription() : r.serializationError.value_or("");
}

bool objectsOnly(const pb::Json& v) {
    if (!v.is_array()) return false;
    for (const auto& e : v) if (!e.is_object()) return false;
    return true;
}

}  // namespace

VondAllowRules& VondAllowRules::shared() {
    static VondAllowRules* rules = new VondAllowRules();   // lives as long as the process
    return *rules;
}

VondAllowRules::VondAllowRules() {
    call = [](const std::string& method, const pb::Json& params, std::function<void(VondContent::Result)> done) {
        VondContent::call(method, params, std::move(done));
    };
    present = [] { AllowRuleWindow::shared().show(); };
    dismissSheet = [] {
        if (auto& w = AllowRuleWindow::shared().window) w->orderOut();
    };
}

void VondAllowRules::check(const QuestionModel::Question& q) {
    if (!q.approval) return;
    if (checked.count(q.id)) return;
    checked.insert(q.id);
    std::weak_ptr<bool> alive = m_alive;
    const std::string id = q.id;
    call("approvalsFor", {{"request_id", id}}, [this, alive, id](VondContent::Result r) {
        if (!alive.lock()) return;
        if (!r.ok()) {
            checked.erase(id);
            return;
        }
        const pb::Json& reply = *r.data;
        const pb::Json* rule = pb::object(reply, "rule");
        auto label = rule ? pb::str(*rule, "label") : std::nullopt;
        if (reply.empty() || pb::boolean(reply, "offer") != true || !label) return;
        offers.modify([&](auto& o) {
            o[id] = Offer{*label, pb::str(*rule, "host").value_or("claude-code"), pb::strictInt(reply, "seen").value_or(0)};
        });
    });
}

VondAllowRules::Plan VondAllowRules::planFrom(const pb::Json& reply, const std::string& requestId) {
    const pb::Json* rule = pb::object(reply, "rule");
    const pb::Json* first = nullptr;
    if (const pb::Json* changes = pb::array(reply, "changes"); changes && !changes->empty() && objectsOnly(*changes)) {
        first = &(*changes)[0];
    }
    Plan p;
    p.requestId = requestId;
    p.planId = pb::str(reply, "plan_id");
    p.status = pb::str(reply, "status").value_or("not_derivable");
    p.host = pb::str(reply, "host").value_or(rule ? pb::str(*rule, "host").value_or("claude-code") : "claude-code");
    if (rule) {
        p.label = pb::str(*rule, "label");
        p.entry = pb::str(*rule, "entry");
    }
    if (first) p.path = pb::str(*first, "path");
    p.reason = pb::str(reply, "reason");
    return p;
}

void VondAllowRules::fetchPlan(const std::string& requestId, std::function<void()> then) {
    working = true;
    std::weak_ptr<bool> alive = m_alive;
    call("allowRulePlan", {{"request_id", requestId}}, [this, alive, requestId, then](VondContent::Result r) {
        if (!alive.lock()) return;
        if (r.ok()) {
            plan = planFrom(*r.data, requestId);
        } else {
            plan = std::nullopt;
            receipts.modify([&](auto& m) { m[requestId] = Receipt{said(r), true}; });
        }
        working = false;
        if (then) then();
    });
}

void VondAllowRules::open(const std::string& requestId) {
    if (working.peek()) return;
    planNote = std::nullopt;
    fetchPlan(requestId, [this] {
        if (plan.peek() && present) present();
    });
}

void VondAllowRules::apply() {
    const auto& current = plan.peek();
    if (!current || current->status != "ready" || !current->planId || working.peek()) return;
    working = true;
    planNote = std::nullopt;
    const Plan p = *current;
    std::weak_ptr<bool> alive = m_alive;
    call("allowRuleApply", {{"plan_id", *p.planId}}, [this, alive, p](VondContent::Result r) {
        if (!alive.lock()) return;
        working = false;
        if (!r.ok()) {
            planNote = said(r);
            return;
        }
        const pb::Json& reply = *r.data;
        auto st = pb::str(reply, "status");
        if (st == "applied") {
            std::string text;
            if (pb::str(reply, "by") == std::optional<std::string>("user")) {
                text = WordingLanguage::pick("这一条本来就在，不是 Mirravel 加的。", "This entry was already there; Mirravel didn't add it.");
            } else if (p.label && !p.label->empty()) {
                text = WordingLanguage::pick("已写入。以后 " + *p.label + " 不再问你。",
                                             "Written. You won't be asked about " + *p.label + " again.");
            } else {
                // No label: the sentence without a gap where it would stand.
                text = WordingLanguage::pick("已写入。以后不再问你。", "Written. You won't be asked about it again.");
            }
            receipts.modify([&](auto& m) { m[p.requestId] = Receipt{text, false}; });
            offers.modify([&](auto& m) { m.erase(p.requestId); });
            plan = std::nullopt;
            if (dismissSheet) dismissSheet();
            loadRules();
        } else if (st == "stale_plan") {
            if (!plan.peek() || plan.peek()->requestId != p.requestId) return;
            working = true;
            call("allowRulePlan", {{"request_id", p.requestId}}, [this, alive, p](VondContent::Result again) {
                if (!alive.lock()) return;
                const bool same = plan.peek() && plan.peek()->requestId == p.requestId;
                if (again.ok()) {
                    if (same) {
                        plan = planFrom(*again.data, p.requestId);
                        planNote = staleNote();
                    }
                } else if (same) {
                    planNote = said(again);
                }
                working = false;
            });
        } else if (st == "conflict") {
            plan = Plan{p.requestId, std::nullopt, "conflict", p.host, p.label, p.entry, p.path, std::nullopt};
        } else {
            planNote = WordingLanguage::pick("状态待更新，请重试。", "Status unavailable. Try again.");
        }
    });
}

void VondAllowRules::loadRules(std::function<void()> done) {
    std::weak_ptr<bool> alive = m_alive;
    call("allowRules", pb::Json::object(), [this, alive, done](VondContent::Result r) {
        if (!alive.lock()) return;
        if (r.ok() && !r.data->empty()) {
            if (const pb::Json* list = pb::array(*r.data, "rules"); list && objectsOnly(*list)) {
                std::vector<Rule> out;
                for (const auto& o : *list) {
                    auto id = pb::str(o, "id"), host = pb::str(o, "host"), label = pb::str(o, "label");
                    if (!id || !host || !label) continue;
                    out.push_back(Rule{*id, *host, *label, pb::str(o, "entry").value_or(""), pb::str(o, "file").value_or("")});
                }
                rules = std::move(out);
            }
        }
        if (done) done();
    });
}

std::string VondAllowRules::staleNote() {
    return WordingLanguage::pick("文件在你看过之后变了，请重新看一遍。", "The file changed since you looked. Look again.");
}

VondAllowRules::Receipt VondAllowRules::removal(const std::optional<std::string>& status,
                                                const std::optional<std::string>& reason) {
    if (status == "removed") return {WordingLanguage::pick("已移除", "Removed"), false};
    if (status == "gone") return {WordingLanguage::pick("已经不在了", "Already gone"), false};
    if (status == "kept") {
        if (reason && reason->starts_with("not plain JSON")) {
            return {WordingLanguage::pick("这个文件不是纯 JSON，没动", "The file isn't plain JSON, so it was left"), false};
        }
        return {WordingLanguage::pick("你改过这一行，没动", "You edited this line, so it was left"), false};
    }
    return {WordingLanguage::pick("状态待更新，请重试。", "Status unavailable. Try again."), true};
}

void VondAllowRules::remove(const Rule& rule) {
    confirmingRemove = std::nullopt;
    removed.modify([&](auto& m) { m.erase(rule.host); });
    std::weak_ptr<bool> alive = m_alive;
    const std::string host = rule.host;
    call("allowRuleRemove", {{"id", rule.id}}, [this, alive, host](VondContent::Result r) {
        if (!alive.lock()) return;
        Receipt receipt = r.ok() ? removal(pb::str(*r.data, "status"), pb::str(*r.data, "reason"))
                                 : Receipt{said(r), true};
        removed.modify([&](auto& m) { m[host] = receipt; });
        const std::string token = pb::Uuid::make();
        removedToken[host] = token;
        loadRules([this, alive, host, token] {
            platform::loop::Queue::main().asyncAfter(kRemovedShownFor, [this, alive, host, token] {
                if (!alive.lock()) return;
                // A later removal of the same host has its own token; its receipt stays.
                if (auto it = removedToken.find(host); it != removedToken.end() && it->second == token) {
                    removed.modify([&](auto& m) { m.erase(host); });
                }
            });
        });
    });
}

void VondAllowRules::closedByWindow() {
    if (!plan.peek()) return;
    plan = std::nullopt;
    planNote = std::nullopt;
}

AllowRuleWindow& AllowRuleWindow::shared() {
    static AllowRuleWindow* window = new AllowRuleWindow();   // lives as long as the process
    return *window;
}

namespace {

// The plan's hosting view: whenever the plan's fitting size changes (a re-plan, a note, the working spinner),
// the window follows it.
class AllowRuleHosting final : public platform::appkit::HostingView {
public:
    using HostingView::HostingView;
    std::function<void()> onSizeChange;
    void invalidateIntrinsicContentSize() override {
        HostingView::invalidateIntrinsicContentSize();
        if (onSizeChange) onSizeChange();
    }
};

}  // namespace

void AllowRuleWindow::fit() {
    namespace ak = platform::appkit;
    auto* hosting = window ? dynamic_cast<ak::HostingView*>(window->contentView()) : nullptr;
    if (!hosting) return;
    ak::Size want = hosting->fittingSize();
    // Held to the screen: past its height the plan scrolls and the buttons stay in sight.
    auto screen = window->screen();
    if (!screen) screen = ak::Screen::main();
    if (screen) {
        double chrome = window->frameRectForContentRect({0, 0, want.width, want.height}).height - want.height;
        want.height = std::max(0.0, std::min(want.height, screen->visibleFrame.height - chrome));
    }
    if (window->contentSize() != want) window->setContentSize(want);
    ak::Rect kept = window->constrainedToScreens(window->frame());
    if (kept != window->frame()) window->setFrame(kept);
}

void AllowRuleWindow::show() {
    namespace ak = platform::appkit;
    const bool zh = UILanguage::isChinese();
    platform::ui::View root = platform::ui::view(AllowRulePlanView{&VondAllowRules::shared()})
                                  .environment(mvLanguage, MvLanguage(zh ? MvLanguage::zh : MvLanguage::en))
                                  .environment(platform::ui::env::language,
                                               std::optional<platform::ui::Language>(zh ? platform::ui::Language::zh
                                                                                        : platform::ui::Language::en));
    auto hosting = std::make_shared<AllowRuleHosting>(root);
    const bool created = !window;
    if (created) {
        window = std::make_unique<ak::Window>(ak::Rect{0, 0, 480, 200}, ak::styleMask::titled | ak::styleMask::closable);
        window->isReleasedWhenClosed = false;
        window->delegate = this;
    }
    window->setContentView(hosting);
    window->title = zh ? "以后这类不问" : "Don't ask again for this";
    window->level = ak::windowLevel::floating;
    fit();
    hosting->onSizeChange = [this] { fit(); };
    if (created) window->center();
    ak::Application::shared().activate(true);
    window->makeKeyAndOrderFront();
}

void AllowRuleWindow::windowWillClose(platform::appkit::Window&) { VondAllowRules::shared().closedByWindow(); }

}  // namespace mv
