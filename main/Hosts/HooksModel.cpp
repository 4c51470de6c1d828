#include "main/Hosts/HooksModel.hpp"

#include "main/Records/HostToolsModel.hpp"
#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/Failure.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"

namespace mv {
namespace pb = platform::base;

namespace {

bool arrayOfObjects(const pb::Json& v) {
    if (!v.is_array()) return false;
    for (const auto& e : v) if (!e.is_object()) return false;
    return true;
}

HooksModel::Hook hookFrom(const pb::Json& o, const std::string& agent) {
    HooksModel::Hook h;
    h.agent = agent;
    h.isExtension = pb::str(o, "kind") == std::optional<std::string>("extension");
    h.file = pb::str(o, "file").value_or(pb::str(o, "extensionsDir").value_or(""));
    if (auto c = pb::boolean(o, "configExists")) h.configExists = *c;
    else h.configExists = h.isExtension && pb::boolean(o, "cliFound").value_or(false);
    h.installed = pb::boolean(o, "installed").value_or(false);
    h.current = pb::boolean(o, "current").value_or(false);
    h.otherHooks = pb::strictInt(o, "otherHooks").value_or(0);
    h.trustRecorded = pb::boolean(o, "trustRecorded");
    h.foreign = pb::boolean(o, "foreign").value_or(false);
    h.edited = pb::boolean(o, "edited").value_or(false);
    h.marker = pb::str(o, "marker").value_or("");
    h.written = pb::str(o, "written");
    return h;
}

const char* verb(HooksModel::Review::Kind kind) {
    return kind == HooksModel::Review::Kind::install ? "install-hooks" : "uninstall-hooks";
}

}  // namespace

HooksModel::HooksModel() = default;
HooksModel::~HooksModel() = default;

std::optional<std::map<std::string, HooksModel::Hook>> HooksModel::parseStatus(const pb::Json& value) {
    if (!arrayOfObjects(value)) return std::nullopt;
    std::map<std::string, Hook> out;
    for (const auto& o : value) {
        auto agent = pb::str(o, "agent");
        if (!agent) continue;
        if (pb::boolean(o, "unreadable") == true) continue;
        out[*agent] = hookFrom(o, *agent);
    }
    return out;
}

const pb::Json* HooksModel::resultFor(Review::Kind kind, const pb::Json& value, const std::string& agent) {
    const pb::Json* list = kind == Review::Kind::install ? pb::array(value, "results") : &value;
    if (!list || !arrayOfObjects(*list)) return nullptr;
    // Another host's result says nothing about this one: showing or trusting it would confirm a write unseen.
    for (const auto& e : *list) {
        auto named = pb::str(e, "agent");
        if (!named || *named == agent) return &e;
    }
    return nullptr;
}

void HooksModel::refresh() {
    ++refreshes;
    if (fixed) return;
    std::weak_ptr<bool> alive = m_alive;
    BridgeCLI::run({"hooks-status", "claude", "codex", "cursor"}, kTimeLimit, [this, alive](BridgeCLI::Result r) {
        if (!alive.lock()) return;
        std::optional<std::map<std::string, Hook>> parsed;
        if (r.json) parsed = parseStatus(*r.json);
        if (parsed) {
            hooks = std::move(*parsed);
            // The status reads again: a refresh failure of earlier is no longer true.
            if (error.peek() && error.peek()->agent.empty()) error = std::nullopt;
        } else {
            error = Error{"", Failure::explain(r.error, std::nullopt)};
        }
        loaded = true;
    });
}

uint64_t HooksModel::beginBusy(const std::string& agent) {
    m_running.emplace_back(++m_runSeq, agent);
    busy = agent;
    return m_runSeq;
}

void HooksModel::endBusy(uint64_t run) {
    std::erase_if(m_running, [&](const auto& r) { return r.first == run; });
    if (m_running.empty()) busy = std::nullopt;
    else busy = m_running.back().second;
}

void HooksModel::propose(Review::Kind kind, const std::string& agent) {
    const uint64_t run = beginBusy(agent);
    const uint64_t cancels = m_cancels[agent];
    error = std::nullopt;
    std::weak_ptr<bool> alive = m_alive;
    BridgeCLI::run({verb(kind), agent, "--dry-run"}, kTimeLimit, [this, alive, kind, agent, run, cancels](BridgeCLI::Result r) {
        if (!alive.lock()) return;
        endBusy(run);
        if (m_cancels[agent] != cancels) return;   // cancelled while the dry run was on its way
        // A dry run that failed shows nothing to confirm, whatever it printed.
        const pb::Json* first = (r.json && r.code == 0) ? resultFor(kind, *r.json, agent) : nullptr;
        if (!first) {
            std::optional<std::string> raw = r.error;
            if (!raw && r.code != 0) raw = "exit " + std::to_string(r.code);
            error = Error{agent, Failure::explain(raw, std::nullopt)};
            return;
        }
        if (auto refused = pb::str(*first, "refused")) {
            error = Error{agent, describeRefused(*refused)};
            return;
        }
        replaceEdited = false;
        std::optional<std::string> file = pb::str(*first, "file");
        if (!file) file = pb::str(*first, "extensionsDir");
        if (!file) {
            auto it = hooks.peek().find(agent);
            file = it != hooks.peek().end() ? it->second.file : "";
        }
        review = Review{kind,
                        agent,
                        *file,
                        pb::boolean(*first, "changed").value_or(false),
                        pb::str(*first, "preview").value_or(""),
                        pb::str(*first, "current"),
                        pb::boolean(*first, "edited").value_or(false)};
    });
}

void HooksModel::cancel(const std::string& agent) {
    ++m_cancels[agent];
    if (const auto& r = review.peek(); r && r->agent == agent) review = std::nullopt;
}

void HooksModel::confirm() {
    if (!review.peek()) return;
    const Review r = *review.peek();
    const uint64_t run = beginBusy(r.agent);
    std::vector<std::string> args{verb(r.kind), r.agent};
    if (r.kind == Review::Kind::install && r.edited && replaceEdited.peek()) args.push_back("--replace");
    std::weak_ptr<bool> alive = m_alive;
    BridgeCLI::run(std::move(args), kTimeLimit, [this, alive, r, run](BridgeCLI::Result res) {
        if (!alive.lock()) return;
        endBusy(run);
        // Only the review that was carried out ends; one for another host that came meanwhile stays open.
        if (review.peek() == r) review = std::nullopt;
        if (res.code != 0 || !res.json) {
            error = Error{r.agent, Failure::explain(res.error, std::nullopt)};
            return;
        }
        const pb::Json* first = resultFor(r.kind, *res.json, r.agent);
        if (!first) {
            // No result to go by: the write is not known to have happened.
            error = Error{r.agent, Failure::explain(std::nullopt, std::nullopt)};
            refresh();
            return;
        }
        if (auto refused = pb::str(*first, "refused")) {
            error = Error{r.agent, describeRefused(*refused)};
            refresh();
            return;
        }
        if (pb::boolean(*first, "ok") == false) {
            error = Error{r.agent, Failure::explain(pb::str(*first, "error"), std::nullopt)};
            refresh();
            return;
        }
        justInstalled.modify([&](auto& set) {
            if (r.kind == Review::Kind::install) set.insert(r.agent);
            else set.erase(r.agent);
        });
        refresh();
    });
}

bool HooksModel::anyConnected() const {
    for (const auto& [agent, h] : hooks.get()) {
        if (h.installed && h.current && h.trustRecorded != false) return true;
    }
    return false;
}

std::string HooksModel::displayName(const std::string& agent) {
    if (agent == "claude") return "Claude Code";
    if (agent == "codex") return "Codex";
    if (agent == "cursor") return "Cursor";
    return agent;
}

std::string HooksModel::installedNames() const {
    std::string out;
    const std::string sep = WordingLanguage::chinese() ? "、" : ", ";
    for (const char* a : {"claude", "codex", "cursor"}) {
        auto it = hooks.get().find(a);
        if (it == hooks.get().end() || !it->second.installed) continue;
        out += (out.empty() ? "" : sep) + displayName(a);
    }
    return out;
}

std::string HooksModel::describeRefused(const std::string& code) {
    if (code == "foreign_extension") {
        return WordingLanguage::pick("Cursor 里已有一个同名扩展，不是 Mirravel 装的，没有动它。",
                                "Cursor already has an extension with this id that Mirravel didn't install; it was left alone.");
    }
    if (code == "cursor_cli_not_found") {
        return WordingLanguage::pick("没找到 Cursor（/Applications/Cursor.app）。", "Cursor wasn't found (/Applications/Cursor.app).");
    }
    return Failure::explain(code, std::nullopt);
}

}  // namespace mv
