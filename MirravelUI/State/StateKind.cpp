#include "MirravelUI/State/StateKind.hpp"

#include "MirravelUI/State/MvColor.hpp"


namespace mv {
namespace {

struct KindRow {
    std::string_view raw, english, chinese, symbol;
};

// In the order of the cases.
constexpr std::array<KindRow, 12> kKindRows{{
    {"you", "Needs you", "需要你", "hand.raised.circle.fill"},
    {"run", "In progress", "进行中", "circle.dashed"},
    {"wait", "Waiting", "等待中", "hourglass.circle"},
    {"pause", "No recent activity", "暂无动态", "clock"},
    {"done", "Done", "已完成", "checkmark.circle.fill"},
    {"withdrawn", "Withdrawn", "已撤回", "arrow.uturn.backward.circle"},
    {"merged", "Merged", "已并入", "arrow.triangle.merge"},
    {"enough", "Done for now", "先到这儿", "flag.checkered.circle.fill"},
    {"fail", "Failed", "未能完成", "xmark.octagon.fill"},
    {"risk", "At risk", "有风险", "exclamationmark.triangle.fill"},
    {"lost", "Session stopped", "会话已停止", "exclamationmark.triangle.fill"},
    {"unpicked", "Message not yet received", "留言待接收", "person.crop.circle.badge.questionmark"},
}};

}  // namespace

const std::array<StateKind, 12>& StateKind::allCases() {
    static const std::array<StateKind, 12> all{you, run,    wait, pause, done, withdrawn,
                                               merged, enough, fail, risk,  lost, unpicked};
    return all;
}

std::optional<StateKind> StateKind::fromRawValue(std::string_view raw) {
    for (auto k : allCases())
        if (kKindRows[k].raw == raw) return k;
    return std::nullopt;
}

std::string_view StateKind::rawValue() const { return kKindRows[m_value].raw; }

std::string StateKind::word(MvLanguage language) const {
    return language.pick(kKindRows[m_value].chinese, kKindRows[m_value].english);
}

std::string_view StateKind::symbol() const { return kKindRows[m_value].symbol; }

platform::ui::Color StateKind::color() const {
    switch (m_value) {
        case you: return MvColor::you();
        case run: return MvColor::run();
        case done:
        case enough: return MvColor::done();
        case fail:
        case risk:
        case lost:
        case unpicked: return MvColor::risk();
        default: return MvColor::mute();
    }
}

}  // namespace mv
