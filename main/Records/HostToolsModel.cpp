#include "main/Records/HostToolsModel.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <string_view>
#include <unordered_map>

#include "MirravelUI/State/MvVisibleText.hpp"
#include "main/Sync/Failure.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Places.hpp"

namespace mv {
namespace pb = platform::base;

namespace {

constexpr const char* kPlanFormat = "mirravel-install-plan-v1";

bool acceptedPlan(int code, const pb::Json& answer) {
    return (code == 0 || code == 3) && pb::str(answer, "format") == std::optional<std::string>(kPlanFormat);
}

std::string toolsTr(const std::string& zh, const std::string& en) { return WordingLanguage::pick(zh, en); }

}  // namespace

namespace {

// An entry the sheet lists says only what it holds: a member of another kind than the entry's format gives it
// would be shown empty or as its default, so the entry is one the sheet cannot list.
bool entryReadable(const pb::Json& e, std::initializer_list<const char*> texts, std::initializer_list<const char*> flags) {
    if (!e.is_object() || !pb::str(e, "id")) return false;
    for (const char* key : texts)
        if (const pb::Json* v = pb::member(e, key); v && !v->is_null() && !v->is_string()) return false;
    for (const char* key : flags)
        if (const pb::Json* v = pb::member(e, key); v && !v->is_null() && !v->is_boolean()) return false;
    return true;
}

bool listableChange(const pb::Json& c) {
    return entryReadable(c, {"path", "action", "summary", "preview", "current", "marker"}, {"edited", "installed"});
}

bool listableConflict(const pb::Json& c) {
    if (!entryReadable(c, {"path", "message", "piece"}, {"edited"})) return false;
    const pb::Json* choices = pb::member(c, "choices");
    return !choices || choices->is_null() || pb::stringArray(*choices);
}

}  // namespace

size_t HostToolsModel::unlistedIn(const pb::Json& plan) {
    size_t n = 0;
    using Listable = bool (*)(const pb::Json&);
    for (auto [key, listable] : {std::pair<const char*, Listable>{"changes", listableChange},
                                 std::pair<const char*, Listable>{"conflicts", listableConflict}}) {
        const pb::Json* list = pb::member(plan, key);
        if (!list) continue;
        if (!list->is_array()) {
            ++n;
            continue;
        }
        for (const auto& e : *list)
            if (!listable(e)) ++n;
    }
    return n;
}

std::string HostToolsModel::unlistedText(size_t n) {
    const std::string count = std::to_string(n);
    return toolsTr("安装计划里有 " + count + " 项改动没有名字，没法列出来给你看，所以什么都没写。",
              n == 1 ? "The install plan holds a change without a name that can't be listed for you, so nothing was written."
                     : "The install plan holds " + count +
                           " changes without a name that can't be listed for you, so nothing was written.");
}

const std::set<std::string>& HostToolsModel::informational() {
    static const std::set<std::string> ids{"skill_trigger", "native_identity"};
    return ids;
}

const std::set<std::string>& HostToolsModel::repairable() {
    static const std::set<std::string> ids{"config_registered", "host_lists_server", "skill_installed",
                                           "rules_installed", "hook_installed"};
    return ids;
}

HostToolsModel::HostToolsModel(std::string h) : host(std::move(h)) {}
HostToolsModel::~HostToolsModel() = default;

std::string HostToolsModel::checkingText() {
    static const std::string zh = "正在检查要改哪些文件…", en = "Checking what would change…";
    return toolsTr(zh, en);
}

namespace {
std::optional<HostToolsModel::Change> changeOf(const pb::Json& c) {
    auto id = pb::str(c, "id");
    if (!id || !listableChange(c)) return std::nullopt;
    HostToolsModel::Change ch;
    ch.id = *id;
    ch.path = pb::str(c, "path").value_or("");
    ch.action = pb::str(c, "action").value_or("");
    ch.summary = pb::str(c, "summary").value_or("");
    ch.preview = pb::str(c, "preview").value_or("");
    ch.current = pb::str(c, "current");
    ch.marker = pb::str(c, "marker").value_or("");
    ch.edited = pb::boolean(c, "edited").value_or(false);
    ch.installed = pb::boolean(c, "installed").value_or(false);
    return ch;
}
}  // namespace

std::vector<HostToolsModel::Change> HostToolsModel::changesIn(const pb::Json& plan) {
    std::vector<Change> out;
    const pb::Json* list = pb::array(plan, "changes");
    if (!list) return out;
    for (const auto& c : *list)
        if (auto ch = changeOf(c)) out.push_back(std::move(*ch));
    return out;
}

pb::Json HostToolsModel::shownPlan(const pb::Json& plan, bool unchangedListed) {
    pb::Json out = pb::Json::object();
    out["format"] = kPlanFormat;
    if (auto st = pb::str(plan, "status")) out["status"] = *st;
    // A field goes back as the row read it, and only when the plan gave it.
    auto put = [](pb::Json& to, const pb::Json& from, const char* key, pb::Json value) {
        if (pb::member(from, key)) to[key] = std::move(value);
    };
    if (const pb::Json* list = pb::array(plan, "changes")) {
        pb::Json rows = pb::Json::array();
        for (const auto& c : *list) {
            auto ch = changeOf(c);
            if (!ch || (!unchangedListed && ch->action == "none")) continue;
            pb::Json e = {{"id", ch->id}};
            put(e, c, "path", ch->path);
            put(e, c, "action", ch->action);
            put(e, c, "summary", ch->summary);
            put(e, c, "preview", ch->preview);
            if (ch->current) e["current"] = *ch->current;
            put(e, c, "marker", ch->marker);
            put(e, c, "edited", ch->edited);
            put(e, c, "installed", ch->installed);
            rows.push_back(std::move(e));
        }
        out["changes"] = std::move(rows);
    }
    if (const pb::Json* list = pb::array(plan, "conflicts")) {
        pb::Json rows = pb::Json::array();
        for (const auto& c : *list) {
            auto id = pb::str(c, "id");
            if (!id || !listableConflict(c)) continue;
            pb::Json e = {{"id", *id}};
            put(e, c, "path", pb::str(c, "path").value_or(""));
            put(e, c, "message", pb::str(c, "message").value_or(""));
            if (const pb::Json* choices = pb::member(c, "choices"))
                if (auto names = pb::stringArray(*choices)) e["choices"] = *names;
            put(e, c, "edited", pb::boolean(c, "edited").value_or(false));
            put(e, c, "piece", pb::str(c, "piece").value_or(""));
            rows.push_back(std::move(e));
        }
        out["conflicts"] = std::move(rows);
    }
    if (const pb::Json* n = pb::member(plan, "notes"))
        if (auto list = pb::stringArray(*n)) out["notes"] = *list;
    return out;
}

std::vector<HostToolsModel::Conflict> HostToolsModel::conflictsIn(const pb::Json& plan) {
    std::vector<Conflict> out;
    const pb::Json* list = pb::array(plan, "conflicts");
    if (!list) return out;
    for (const auto& c : *list) {
        auto id = pb::str(c, "id");
        if (!id || !listableConflict(c)) continue;
        Conflict cf;
        cf.id = *id;
        cf.path = pb::str(c, "path").value_or("");
        cf.message = pb::str(c, "message").value_or("");
        cf.replaceable = true;
        if (const pb::Json* choices = pb::member(c, "choices")) {
            if (auto list = pb::stringArray(*choices)) {
                cf.replaceable = std::find(list->begin(), list->end(), "replace") != list->end();
            }
        }
        cf.edited = pb::boolean(c, "edited").value_or(false);
        cf.piece = pb::str(c, "piece").value_or("");
        out.push_back(std::move(cf));
    }
    return out;
}

std::vector<HostToolsModel::Check> HostToolsModel::checksIn(const pb::Json& answer) {
    std::vector<Check> out;
    const pb::Json* list = pb::array(answer, "checks");
    if (!list) return out;
    for (const auto& c : *list) {
        auto id = pb::str(c, "id");
        auto state = pb::str(c, "state");
        if (!id || !state) continue;
        Check ch{*id, *state, pb::str(c, "detail"), pb::str(c, "reason"), {}};
        if (const pb::Json* ev = pb::object(c, "eval")) {
            for (const auto& [k, v] : ev->items()) {
                if (auto s = pb::string(v)) ch.eval[k] = *s;
                else if (auto n = pb::numberText(v)) ch.eval[k] = *n;
            }
        }
        out.push_back(std::move(ch));
    }
    return out;
}

std::vector<std::string> HostToolsModel::replaceIds(const std::vector<Conflict>& conflicts, const ReplaceSet& chosen) {
    // One pass learns which codes are chosen in every file, a second keeps plan order: a plan of many thousand
    // conflicts costs two passes, not one pass per conflict.
    std::unordered_map<std::string_view, bool> everyFileChosen;
    for (const auto& c : conflicts) {
        auto [it, fresh] = everyFileChosen.try_emplace(c.id, true);
        if (it->second && !chosen.count(ConflictKey::of(c))) it->second = false;
    }
    std::vector<std::string> out;
    for (const auto& c : conflicts) {
        auto it = everyFileChosen.find(c.id);
        if (!it->second) continue;
        it->second = false;   // each code once
        out.push_back(c.id);
    }
    return out;
}

std::optional<HostToolsModel::Conflict> HostToolsModel::sharedCode(const std::vector<Conflict>& conflicts,
                                                                    const ReplaceSet& chosen) {
    // Per code, the files whose conflict would not be replaced (unticked or edited): the first one's path, and
    // whether another path is among them. A ticked conflict is caught when such a file is not its own.
    struct Held {
        std::string_view path;
        bool twoPaths = false;
    };
    std::unordered_map<std::string_view, Held> held;
    for (const auto& c : conflicts) {
        if (!c.edited && chosen.count(ConflictKey::of(c))) continue;
        auto [it, fresh] = held.try_emplace(c.id, Held{c.path});
        if (!fresh && it->second.path != c.path) it->second.twoPaths = true;
    }
    if (held.empty()) return std::nullopt;
    for (const auto& c : conflicts) {
        if (!chosen.count(ConflictKey::of(c))) continue;
        auto it = held.find(c.id);
        if (it != held.end() && (it->second.twoPaths || it->second.path != c.path)) return c;
    }
    return std::nullopt;
}

std::string HostToolsModel::sharedCodeText(const Conflict& ticked) {
    const std::string name = MvVisibleText::escaped(pieceName(ticked.id), true);
    return toolsTr("“" + name + "”在另一个文件里也有冲突，那一处没有勾选替换（或是你改过的）；替换会同时改两处，所以两处都勾选或都不勾选。",
              "\u201C" + name + "\u201D also conflicts in another file that isn't ticked for replacing (or that you "
              "edited); replacing changes both at once, so tick both or neither.");
}

namespace {

std::string joinIds(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
    return out;
}

HostToolsModel::ReplaceSet trimmed(const HostToolsModel::ReplaceSet& set,
                                   const std::vector<HostToolsModel::Conflict>& conflicts) {
    HostToolsModel::ReplaceSet out;
    for (const auto& c : conflicts) {
        if (set.count(HostToolsModel::ConflictKey::of(c))) out.insert(HostToolsModel::ConflictKey::of(c));
    }
    return out;
}

}  // namespace

void HostToolsModel::take(const pb::Json& p) {
    m_plan = std::make_shared<const pb::Json>(p);
    status = pb::str(p, "status");
    written = changesIn(p);
    std::vector<Change> writes;
    for (const auto& c : written.peek()) if (c.action != "none") writes.push_back(c);
    changes = std::move(writes);
    conflicts = conflictsIn(p);
    replace = trimmed(replace.peek(), conflicts.peek());
    std::vector<std::string> ns;
    if (const pb::Json* n = pb::member(p, "notes")) {
        if (auto list = pb::stringArray(*n)) ns = std::move(*list);
    }
    notes = std::move(ns);
}

void HostToolsModel::fail(int code, const pb::Json& answer) {
    // A run that failed never leaves a review wanted: the next plan would open the sheet unasked.
    reviewing = false;
    if (pb::boolean(answer, "unconfirmed") == true) {
        static const std::string zh = "状态待更新，请重试。", en = "Status unavailable. Try again.";
        phase = Failed{toolsTr(zh, en)};
        return;
    }
    std::optional<std::string> message = pb::str(answer, "message");
    if (!message && code != 0) message = "exit " + std::to_string(code);
    phase = Failed{Failure::explain(message, std::nullopt)};
}

void HostToolsModel::planWith(std::vector<std::string> args, std::function<void(int, const pb::Json&)> then) {
    std::weak_ptr<bool> alive = m_alive;
    run(std::move(args), [alive, then = std::move(then)](int code, const pb::Json& answer) {
        if (alive.lock()) then(code, answer);
    });
}

void HostToolsModel::startPlan() {
    phase = Working{checkingText()};
    planWith({"install", "plan", "--host", host}, [this](int code, const pb::Json& answer) {
        if (!acceptedPlan(code, answer)) return fail(code, answer);
        if (auto n = unlistedIn(answer)) {
            reviewing = false;
            phase = Failed{unlistedText(n)};
            return;
        }
        take(answer);
        if (status.peek() == std::optional<std::string>("installed") || onlyEdits()) {
            reviewing = false;   // nothing to review: a wanted review must not open on a later plan
            phase = Installed{};
            verify();
        } else {
            phase = Review{false};
        }
    });
}

void HostToolsModel::makePlan() { startPlan(); }

void HostToolsModel::verify() {
    std::vector<std::string> args{"install", "verify", "--host", host};
    for (auto& a : hostBinArgs(host)) args.push_back(std::move(a));
    planWith(std::move(args), [this](int code, const pb::Json& answer) {
        (void)code;
        checks = checksIn(answer);
        if (checks.peek().empty() && pb::str(answer, "status") == std::optional<std::string>("failed")) fail(1, answer);
    });
}

void HostToolsModel::apply() {
    if (!m_plan) return;
    auto file = writePlanFile(*m_plan, false);
    if (!file) return;
    std::vector<std::string> args{"install", "apply", "--host", host, "--plan-file", *file};
    if (auto ids = replaceIds(conflicts.peek(), replace.peek()); !ids.empty()) {
        args.push_back("--replace");
        args.push_back(joinIds(ids));
    }
    static const std::string zh = "正在安装…", en = "Installing…";
    phase = Working{toolsTr(zh, en)};
    planWith(std::move(args), [this](int code, const pb::Json& answer) {
        auto st = pb::str(answer, "status");
        const pb::Json* fresh = pb::object(answer, "plan");
        if (st == "installed") {
            reviewing = false;
            if (fresh) take(*fresh);
            phase = Installed{};
            verify();
            if (onChange) onChange();
        } else if (st == "stale_plan") {
            if (fresh) take(*fresh);
            phase = Review{true};
        } else if (st == "conflict") {
            take(fresh ? *fresh : answer);
            phase = Review{false};
        } else {
            fail(code, answer);
        }
    });
}

void HostToolsModel::uninstall() {
    static const std::string zh = "正在移除…", en = "Removing…";
    phase = Working{toolsTr(zh, en)};
    planWith({"install", "uninstall", "--host", host}, [this](int code, const pb::Json& answer) {
        if (pb::str(answer, "status") != std::optional<std::string>("uninstalled")) return fail(code, answer);
        std::vector<std::string> kept;
        if (const pb::Json* list = pb::array(answer, "kept")) {
            for (const auto& k : *list) kept.push_back(keptLine(k));
        }
        checks = std::vector<Check>{};
        confirmingUninstall = false;
        written = std::vector<Change>{};
        phase = Uninstalled{std::move(kept)};
        if (onChange) onChange();
    });
}

std::string HostToolsModel::keptLine(const pb::Json& kept) {
    return displayPath(pb::str(kept, "path").value_or("")) + " · " + keptReason(pb::str(kept, "reason").value_or(""));
}

bool HostToolsModel::onlyEdits() const {
    if (status.peek() != std::optional<std::string>("conflict") || conflicts.peek().empty()) return false;
    for (const auto& c : conflicts.peek()) if (!c.edited) return false;
    for (const auto& c : changes.peek()) if (!c.edited) return false;
    return true;
}

size_t HostToolsModel::onCount() const {
    const auto& w = written.get();
    return static_cast<size_t>(std::count_if(w.begin(), w.end(), [](const Change& c) { return c.installed || c.edited; }));
}

bool HostToolsModel::hasFailure() const {
    for (const auto& c : checks.get()) {
        if (c.state == "failed" && !informational().count(c.id)) return true;
    }
    return false;
}

HostToolsModel::AgentPieceSummary HostToolsModel::summary() const {
    const Phase& p = phase.get();
    if (std::holds_alternative<Review>(p)) {
        return status.get() == std::optional<std::string>("conflict") ? AgentPieceSummary::needsAttention
                                                                      : AgentPieceSummary::notConnected;
    }
    if (std::holds_alternative<Failed>(p)) return AgentPieceSummary::needsAttention;
    if (std::holds_alternative<Installed>(p)) {
        return hasFailure() ? AgentPieceSummary::needsAttention : AgentPieceSummary::connected;
    }
    return AgentPieceSummary::notConnected;
}

// Pieces one by one.

void HostToolsModel::takePiece(const pb::Json& p, const std::string& id, bool stale) {
    m_piecePlan = std::make_shared<const pb::Json>(p);
    auto cs = conflictsIn(p);
    pieceReplace = trimmed(pieceReplace.peek(), cs);
    pieceReview = PieceReview{PieceReview::Kind::install, id, changesIn(p), std::move(cs), stale};
}

uint64_t HostToolsModel::beginPiece(const std::string& id) {
    m_pieceRuns.emplace_back(++m_pieceRunSeq, id);
    pieceBusy = id;
    return m_pieceRunSeq;
}

void HostToolsModel::endPiece(uint64_t run) {
    std::erase_if(m_pieceRuns, [&](const auto& r) { return r.first == run; });
    if (m_pieceRuns.empty()) pieceBusy = std::nullopt;
    else pieceBusy = m_pieceRuns.back().second;
}

void HostToolsModel::proposePiece(const std::string& id) {
    pieceKept.modify([&](auto& kept) { kept.erase(id); });
    const uint64_t run = beginPiece(id);
    const uint64_t epoch = m_pieceEpoch;
    planWith({"install", "plan", "--host", host, "--only", id}, [this, id, epoch, run](int code, const pb::Json& answer) {
        endPiece(run);
        if (!acceptedPlan(code, answer)) return fail(code, answer);
        if (epoch != m_pieceEpoch) return;   // the person cancelled while the plan was on its way
        if (auto n = unlistedIn(answer)) {
            phase = Failed{unlistedText(n)};
            return;
        }
        takePiece(answer, id, false);
    });
}

void HostToolsModel::cancelPieceReview() {
    ++m_pieceEpoch;
    pieceReview = std::nullopt;
    m_piecePlan.reset();
}

void HostToolsModel::applyPiece() {
    const auto& review = pieceReview.peek();
    if (!review || review->kind != PieceReview::Kind::install || !m_piecePlan) return;
    const PieceReview r = *review;
    auto file = writePlanFile(*m_piecePlan, true);
    if (!file) return;
    std::vector<std::string> args{"install", "apply", "--host", host, "--only", r.id, "--plan-file", *file};
    if (auto ids = replaceIds(r.conflicts, pieceReplace.peek()); !ids.empty()) {
        args.push_back("--replace");
        args.push_back(joinIds(ids));
    }
    const uint64_t run = beginPiece(r.id);
    const uint64_t epoch = m_pieceEpoch;
    planWith(std::move(args), [this, r, epoch, run](int code, const pb::Json& answer) {
        endPiece(run);
        auto st = pb::str(answer, "status");
        if (st == "installed") {
            pieceReview = std::nullopt;
            m_piecePlan.reset();
            makePlan();
            if (onChange) onChange();
        } else if (st == "stale_plan" || st == "conflict") {
            // A review the person cancelled meanwhile stays closed.
            if (const pb::Json* fresh = pb::object(answer, "plan"); fresh && epoch == m_pieceEpoch) {
                takePiece(*fresh, r.id, st == "stale_plan");
            }
        } else {
            pieceReview = std::nullopt;
            m_piecePlan.reset();
            fail(code, answer);
        }
    });
}

void HostToolsModel::proposeRemovePiece(const std::string& id) {
    pieceKept.modify([&](auto& kept) { kept.erase(id); });
    m_piecePlan.reset();
    std::vector<Change> files;
    for (const auto& c : written.peek()) if (c.id == id) files.push_back(c);
    pieceReview = PieceReview{PieceReview::Kind::uninstall, id, std::move(files), {}, false};
}

void HostToolsModel::removePiece() {
    const auto& review = pieceReview.peek();
    if (!review || review->kind != PieceReview::Kind::uninstall) return;
    const std::string id = review->id;
    const uint64_t run = beginPiece(id);
    planWith({"install", "uninstall", "--host", host, "--only", id}, [this, id, run](int code, const pb::Json& answer) {
        endPiece(run);
        pieceReview = std::nullopt;
        m_piecePlan.reset();
        if (pb::str(answer, "status") != std::optional<std::string>("uninstalled")) return fail(code, answer);
        if (const pb::Json* list = pb::array(answer, "kept")) {
            pieceKept.modify([&](auto& kept) {
                for (const auto& k : *list) {
                    kept[pb::str(k, "piece").value_or(id)] = keptReason(pb::str(k, "reason").value_or(""));
                }
            });
        }
        makePlan();
        if (onChange) onChange();
    });
}

std::string hostDisplayName(const std::string& host) {
    if (host == "claude-code") return "Claude Code";
    if (host == "cursor") return "Cursor";
    return "Codex";
}

std::string displayPath(const std::string& path) {
    const std::string home = pb::Places::home();
    if (!home.empty() && path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/') {
        return "~" + path.substr(home.size());
    }
    return path;
}

}  // namespace mv
