#include "main/Settings/VondAgentUseConsentModel.hpp"

#include "main/Sync/UILanguage.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/base/Text.hpp"

#include <algorithm>

namespace mv {

namespace pb = platform::base;

namespace {

std::optional<std::string> requiredText(const pb::Json& o, const char* key, bool& ok) {
    const pb::Json* v = pb::member(o, key);
    if (!v || !v->is_string()) {
        ok = false;
        return std::nullopt;
    }
    return v->get<std::string>();
}

std::optional<std::string> optionalText(const pb::Json& o, const char* key, bool& ok) {
    const pb::Json* v = pb::member(o, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) {
        ok = false;
        return std::nullopt;
    }
    return v->get<std::string>();
}

bool requiredFlag(const pb::Json& o, const char* key, bool& ok) {
    const pb::Json* v = pb::member(o, key);
    if (!v || !v->is_boolean()) {
        ok = false;
        return false;
    }
    return v->get<bool>();
}

std::string consentPick(const char* zh, const char* en) { return UILanguage::isChinese() ? zh : en; }

}  // namespace

std::optional<VondAgentUseConsent> VondAgentUseConsent::decode(const pb::Json& j) {
    if (!j.is_object()) return std::nullopt;
    bool ok = true;
    VondAgentUseConsent c;
    c.slowPath = requiredFlag(j, "slow_path", ok);
    c.region = requiredText(j, "region", ok).value_or("");
    c.version = requiredText(j, "version", ok).value_or("");
    c.granted = requiredFlag(j, "granted", ok);
    const pb::Json* text = pb::member(j, "text");
    if (!text || !text->is_object()) return std::nullopt;
    for (auto it = text->begin(); it != text->end(); ++it) {
        const pb::Json& w = it.value();
        if (!w.is_object()) return std::nullopt;
        Words words;
        words.title = requiredText(w, "title", ok).value_or("");
        words.agree = requiredText(w, "agree", ok).value_or("");
        words.decline = requiredText(w, "decline", ok).value_or("");
        const pb::Json* body = pb::member(w, "body");
        if (!body || !body->is_array()) return std::nullopt;
        for (const auto& p : *body) {
            if (!p.is_string()) return std::nullopt;
            words.body.push_back(p.get<std::string>());
        }
        c.text[it.key()] = std::move(words);
    }
    if (const pb::Json* last = pb::member(j, "last"); last && !last->is_null()) {
        if (!last->is_object()) return std::nullopt;
        Answer a;
        a.action = requiredText(*last, "action", ok).value_or("");
        a.version = optionalText(*last, "version", ok);
        a.at = optionalText(*last, "at", ok);
        a.clientKind = optionalText(*last, "client_kind", ok);
        c.last = std::move(a);
    }
    if (!ok) return std::nullopt;
    return c;
}

std::optional<VondAgentUseConsent::Words> VondAgentUseConsent::words() const { return words(UILanguage::isChinese()); }

std::optional<VondAgentUseConsent::Words> VondAgentUseConsent::words(bool zh) const {
    // A wording of blank strings is no wording: a sheet of nothing with an unnamed Agree agrees to nothing read.
    auto blank = [](const std::string& s) { return pb::Text::trim(s).empty(); };
    auto readable = [&](const Words& w) {
        return !blank(w.agree) && !blank(w.decline) && std::any_of(w.body.begin(), w.body.end(), [&](const auto& p) { return !blank(p); });
    };
    for (const char* key : {zh ? "zh" : "en", "en", "zh"})
        if (auto it = text.find(key); it != text.end() && readable(it->second)) return it->second;
    return std::nullopt;
}

VondAgentUseConsentModel& VondAgentUseConsentModel::shared() {
    static auto* model = new VondAgentUseConsentModel();   // lives for the process
    return *model;
}

VondAgentUseConsentModel::VondAgentUseConsentModel() : m_self(std::make_shared<VondAgentUseConsentModel*>(this)) {}
VondAgentUseConsentModel::~VondAgentUseConsentModel() { *m_self = nullptr; }

void VondAgentUseConsentModel::load(std::function<void(std::optional<VondAgentUseConsent>)> done) {
    auto self = m_self;
    VondContent::callCancellable("agentUseConsent", pb::Json::object(), kCallLimit, [self, done](VondContent::Result r) {
        if (!*self) return;
        auto& m = **self;
        if (r.data)
            if (auto record = VondAgentUseConsent::decode(*r.data)) m.consent.set(record);
        if (done) done(m.consent.peek());
    });
}

void VondAgentUseConsentModel::beforeSwitchOn(std::function<void()> then) {
    note.set(std::nullopt);
    failed.set(false);
    auto self = m_self;
    load([self, then](std::optional<VondAgentUseConsent> record) {
        if (!*self) return;
        auto& m = **self;
        if (record && record->slowPath && !record->granted) {
            m.m_then = then;
            m.asking.set(record);
            return;
        }
        if (then) then();
    });
}

void VondAgentUseConsentModel::review() {
    if (!consent.peek()) return;
    note.set(std::nullopt);
    failed.set(false);
    m_then = nullptr;
    asking.set(consent.peek());
}

void VondAgentUseConsentModel::send(pb::Json params, std::function<void(VondAgentUseConsentModel&, std::optional<VondAgentUseConsent>, const VondContent::Result&)> done) {
    busy.set(true);
    auto self = m_self;
    VondContent::callCancellable("setAgentUseConsent", std::move(params), kCallLimit, [self, done](VondContent::Result r) {
        if (!*self) return;
        auto& m = **self;
        std::optional<VondAgentUseConsent> record;
        if (r.data) record = VondAgentUseConsent::decode(*r.data);
        if (record) {
            m.consent.set(record);
            m.failed.set(false);
        }
        done(m, std::move(record), r);
    });
}

void VondAgentUseConsentModel::notSaved() {
    failed.set(true);
    note.set(consentPick("没记上，再试一次", "Not saved. Try again"));
    busy.set(false);
}

void VondAgentUseConsentModel::agree() {
    if (!asking.peek() || busy.peek()) return;
    // Words that cannot be shown are agreed to by no one.
    if (!asking.peek()->words(false)) return;
    send(pb::Json{{"action", "grant"}, {"version", asking.peek()->version}}, [](VondAgentUseConsentModel& m, std::optional<VondAgentUseConsent> record,
                                                                                const VondContent::Result& r) {
        if (record) {
            m.note.set(std::nullopt);
            m.asking.set(std::nullopt);
            auto then = std::exchange(m.m_then, nullptr);
            m.busy.set(false);
            if (then) then();
            return;
        }
        if (r.failure && r.failure->code == std::optional<std::string>("consent_outdated")) {
            // The wording moved on: the sheet asks about the current one.
            auto self = m.m_self;
            m.load([self](std::optional<VondAgentUseConsent> fresh) {
                if (!*self) return;
                if (fresh) (*self)->asking.set(fresh);
                (*self)->busy.set(false);
            });
            return;
        }
        m.notSaved();
    });
}

void VondAgentUseConsentModel::agree(const VondAgentUseConsent& shown) {
    // The press belongs to the words it was made on: a record that changed under the sheet grants nothing.
    if (asking.peek() != std::optional<VondAgentUseConsent>(shown)) return;
    agree();
}

void VondAgentUseConsentModel::decline() {
    const bool hadStep = bool(m_then);
    failed.set(false);
    asking.set(std::nullopt);
    auto then = std::exchange(m_then, nullptr);
    if (then) then();
    note.set(hadStep ? std::optional<std::string>(consentPick("没有同意。脚本走不通时不请模型", "Not agreed. When a script can't finish, Vond won't ask a model"))
                     : std::nullopt);
}

void VondAgentUseConsentModel::close() {
    failed.set(false);
    note.set(std::nullopt);
    asking.set(std::nullopt);
    m_then = nullptr;
}

void VondAgentUseConsentModel::withdraw() {
    if (busy.peek()) return;
    send(pb::Json{{"action", "withdraw"}}, [](VondAgentUseConsentModel& m, std::optional<VondAgentUseConsent> record, const VondContent::Result&) {
        if (!record) return m.notSaved();
        m.note.set(consentPick("已撤回。脚本走不通时不再请模型", "Withdrawn. When a script can't finish, Vond won't ask a model"));
        m.busy.set(false);
    });
}

}  // namespace mv
