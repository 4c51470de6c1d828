#include "MirravelUI/Question/RequestStatus.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/StateKind.hpp"

namespace mv {

namespace {
constexpr std::array<std::string_view, 6> kPhaseRaw{"waiting", "answered", "delivered",
                                                    "resulted", "expired", "withdrawn"};
}

std::optional<RequestPhase> RequestPhase::fromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < kPhaseRaw.size(); ++i)
        if (kPhaseRaw[i] == raw) return RequestPhase(static_cast<Value>(i));
    return std::nullopt;
}

std::string_view RequestPhase::rawValue() const { return kPhaseRaw[m_value]; }

const std::array<RequestPhase, 6>& RequestPhase::allCases() {
    static const std::array<RequestPhase, 6> all{waiting, answered, delivered, resulted, expired, withdrawn};
    return all;
}

std::optional<RequestStatus> RequestStatus::fromPhase(RequestPhase phase, std::optional<std::string> agent) {
    switch (phase) {
    case RequestPhase::waiting: return std::nullopt;
    case RequestPhase::answered: return RequestStatus(Stage::answered, std::move(agent));
    case RequestPhase::delivered: return RequestStatus(Stage::delivered, std::move(agent));
    case RequestPhase::resulted: return RequestStatus(Stage::resulted, std::move(agent));
    case RequestPhase::expired: return RequestStatus(Stage::expired, std::move(agent));
    case RequestPhase::withdrawn: return RequestStatus(Stage::withdrawn, std::move(agent));
    }
    return std::nullopt;
}

bool RequestStatus::delivered() const { return stage.kind == Stage::delivered || stage.kind == Stage::resulted; }
bool RequestStatus::hasResult() const { return stage.kind == Stage::resulted; }
bool RequestStatus::ended() const {
    return stage.kind == Stage::ended || stage.kind == Stage::expired || stage.kind == Stage::withdrawn;
}

int RequestStatus::ticks() const {
    switch (stage.kind) {
    case Stage::answered: return 1;
    case Stage::delivered:
    case Stage::resulted: return 2;
    default: return 0;
    }
}

std::string RequestStatus::sentence(MvLanguage lang) const {
    switch (stage.kind) {
    case Stage::handing: return lang.pick("发送中", "Sending");
    case Stage::answered: return lang.pick("已发送", "Sent");
    case Stage::delivered: return lang.pick("已读", "Read");
    case Stage::resulted: {
        const std::string who = agent.value_or("Agent");
        return lang.pick(who + " 提交了结果", who + " posted a result");
    }
    case Stage::expired: return lang.pick("请求已过期", "Request expired");
    case Stage::withdrawn: return lang.pick("请求已撤回", "Request withdrawn");
    case Stage::stuck:
    case Stage::ended: return stage.text;
    }
    return {};
}

std::optional<std::string> RequestStatus::symbol() const {
    switch (stage.kind) {
    case Stage::expired: return "clock.badge.xmark";
    case Stage::withdrawn: return std::string(StateKind(StateKind::withdrawn).symbol());
    case Stage::stuck: return "exclamationmark.circle.fill";
    case Stage::ended: return stage.alarm ? "exclamationmark.circle.fill" : "minus.circle";
    default: return std::nullopt;
    }
}

platform::ui::Color RequestStatus::color() const {
    switch (stage.kind) {
    case Stage::answered: return MvColor::ink3();
    case Stage::delivered:
    case Stage::resulted: return MvColor::ink();
    case Stage::stuck: return MvColor::risk();
    case Stage::ended: return stage.alarm ? MvColor::risk() : MvColor::mute();
    default: return MvColor::mute();  // handing, expired, withdrawn
    }
}

platform::ui::Color RequestStatus::ink() const {
    switch (stage.kind) {
    case Stage::delivered:
    case Stage::resulted: return MvColor::ink();
    case Stage::stuck: return MvColor::risk();
    case Stage::ended: return stage.alarm ? MvColor::risk() : MvColor::ink2();
    default: return MvColor::ink2();  // handing, answered, expired, withdrawn
    }
}

std::optional<RequestStatus> RequestStatus::together(const std::vector<RequestStatus>& statuses) {
    if (statuses.empty()) return std::nullopt;
    for (const auto& s : statuses) {
        if (s.stage.kind == Stage::stuck || (s.stage.kind == Stage::ended && s.stage.alarm)) return s;
    }
    auto rank = [](Stage::Case c) -> int {
        switch (c) {
        case Stage::handing: return 0;
        case Stage::answered: return 1;
        case Stage::delivered: return 2;
        case Stage::resulted: return 3;
        default: return -1;
        }
    };
    const RequestStatus* slowest = nullptr;
    for (const auto& s : statuses) {
        const int r = rank(s.stage.kind);
        if (r < 0) continue;
        if (!slowest || r < rank(slowest->stage.kind)) slowest = &s;
    }
    return slowest ? *slowest : statuses.front();
}

}  // namespace mv
