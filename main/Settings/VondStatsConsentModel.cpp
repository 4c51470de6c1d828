#include "main/Settings/VondStatsConsentModel.hpp"

#include "main/Sync/UILanguage.hpp"
#include "main/Board/VondContent.hpp"

namespace mv {

namespace pb = platform::base;
using StatsKind = VondStatsConsentState::Kind;

namespace {
std::string statsIn(bool chinese, const char* zh, const char* en) { return chinese ? zh : en; }

std::optional<bool> statsShare(const VondContent::Result& r) {
    if (!r.data || !r.data->is_object()) return std::nullopt;
    return pb::boolean(*r.data, "share_stats");
}
bool statsNotJoined(const VondContent::Result& r) {
    return !statsShare(r) && r.failure && r.failure->code == std::optional<std::string>("not_joined");
}
}  // namespace

VondStatsConsentModel& VondStatsConsentModel::shared() {
    static auto* model = new VondStatsConsentModel();   // lives for the process
    return *model;
}

VondStatsConsentModel::VondStatsConsentModel() : m_self(std::make_shared<VondStatsConsentModel*>(this)) {}
VondStatsConsentModel::~VondStatsConsentModel() { *m_self = nullptr; }

std::string VondStatsConsentModel::title(bool zh) { return statsIn(zh, "发送诊断与使用统计", "Share diagnostics and usage stats"); }
std::string VondStatsConsentModel::detail(bool zh) {
    return statsIn(zh, "只发计数、时长、版本和错误码，比如这台 Mac 连着多久、出错几次、更新是否成功，用来发现和修好问题。从不发送会话、标题、路径和提示词。手机和各台 Mac 共用这一项。",
                   "Only counts, durations, versions and error codes, such as how long this Mac stayed connected, how many errors it hit "
                   "and whether updates went through, so we can find and fix problems. Never sessions, titles, paths or prompts. Your "
                   "phone and every Mac share this setting.");
}
std::string VondStatsConsentModel::notJoinedLine(bool zh) { return statsIn(zh, "这台 Mac 加入账号后跟随账号的设置", "Follows your account's setting once this Mac joins"); }
std::string VondStatsConsentModel::readingLine(bool zh) { return statsIn(zh, "正在读取…", "Reading…"); }
std::string VondStatsConsentModel::savingLine(bool zh) { return statsIn(zh, "正在保存…", "Saving…"); }
std::string VondStatsConsentModel::title() { return title(UILanguage::isChinese()); }
std::string VondStatsConsentModel::detail() { return detail(UILanguage::isChinese()); }
std::string VondStatsConsentModel::notJoinedLine() { return notJoinedLine(UILanguage::isChinese()); }
std::string VondStatsConsentModel::readingLine() { return readingLine(UILanguage::isChinese()); }
std::string VondStatsConsentModel::savingLine() { return savingLine(UILanguage::isChinese()); }

void VondStatsConsentModel::settle() { busy.set(m_reads + m_writes > 0); }

void VondStatsConsentModel::load() {
    ++m_reads;
    settle();
    if (state.peek().kind == StatsKind::unreadable) state.set(VondStatsConsentState{});
    const long startedAt = m_writeGeneration;
    const bool writing = m_writes > 0;
    auto self = m_self;
    VondContent::callCancellable("signalsConsent", pb::Json::object(), kCallLimit, [self, startedAt, writing](VondContent::Result r) {
        if (!*self) return;
        auto& m = **self;
        --m.m_reads;
        // A write in flight when this read started, or started since: its answer is newer than anything this read
        // could say, even when the read answers after it.
        if (!writing && startedAt == m.m_writeGeneration) {
            if (auto v = statsShare(r)) {
                m.state.set(VondStatsConsentState::of(*v));
                if (m.unsaved.peek() == *v) m.unsaved.set(std::nullopt);
            } else if (statsNotJoined(r)) {
                m.state.set(VondStatsConsentState{StatsKind::notJoined, false});
            } else if (m.state.peek().kind != StatsKind::value) {
                m.state.set(VondStatsConsentState{StatsKind::unreadable, false});
            }
        }
        m.settle();
    });
}

void VondStatsConsentModel::set(bool value) {
    ++m_writes;
    ++m_writeGeneration;
    settle();
    pending.set(value);
    auto self = m_self;
    VondContent::callCancellable("setSignalsConsent", pb::Json{{"share_stats", value}}, kCallLimit, [self, value](VondContent::Result r) {
        if (!*self) return;
        auto& m = **self;
        --m.m_writes;
        if (auto v = statsShare(r)) {
            m.state.set(VondStatsConsentState::of(*v));
            m.unsaved.set(std::nullopt);
        } else if (statsNotJoined(r)) {
            m.state.set(VondStatsConsentState{StatsKind::notJoined, false});
            m.unsaved.set(std::nullopt);
        } else {
            m.unsaved.set(value);
        }
        m.pending.set(std::nullopt);
        m.settle();
    });
}

void VondStatsConsentModel::toggle(bool value) {
    if (pending.peek()) return;
    set(value);
}

void VondStatsConsentModel::retry() {
    if (auto u = unsaved.peek()) set(*u);
    else load();
}

bool VondStatsConsentModel::isOn() const {
    if (auto p = pending.get()) return *p;
    if (auto u = unsaved.get()) return *u;
    const auto& s = state.get();
    return s.kind == StatsKind::value && s.on;
}

bool VondStatsConsentModel::showsSwitch() const {
    const auto k = state.get().kind;
    return k == StatsKind::value || k == StatsKind::notJoined || pending.get() || unsaved.get();
}

bool VondStatsConsentModel::canSwitch() const {
    if (busy.get() || pending.get()) return false;
    return state.get().kind == StatsKind::value || unsaved.get();
}

std::optional<std::string> VondStatsConsentModel::valueLine() const { return valueLine(UILanguage::isChinese()); }

std::optional<std::string> VondStatsConsentModel::valueLine(bool zh) const {
    if (pending.get()) return savingLine(zh);
    if (unsaved.get()) return std::nullopt;
    if (state.get().kind == StatsKind::loading) return readingLine(zh);
    return std::nullopt;
}

std::optional<VondStatsConsentModel::Note> VondStatsConsentModel::note() const { return note(UILanguage::isChinese()); }

std::optional<VondStatsConsentModel::Note> VondStatsConsentModel::note(bool zh) const {
    if (unsaved.get()) return Note{statsIn(zh, "没记上，再试一次", "Not saved. Try again"), true};
    if (state.get().kind == StatsKind::unreadable) return Note{statsIn(zh, "暂时读不到这一项", "Couldn't read this setting"), true};
    if (state.get().kind == StatsKind::notJoined) return Note{notJoinedLine(zh), false};
    return std::nullopt;
}

}  // namespace mv
