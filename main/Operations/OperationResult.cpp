#include "main/Operations/OperationResult.hpp"

#include "main/Sync/UILanguage.hpp"

namespace mv {

OperationResult OperationResult::of(const RunState& run, double now) {
    auto T = [](const char* zh, const char* en) { return UILanguage::pick(zh, en); };
    if (!run.status) {
        auto beat = run.heartbeatAt ? run.heartbeatAt : run.phaseAt ? run.phaseAt : run.startedAt;
        if (beat && now - *beat > 120) return {StateKind::lost, T("没有回音", "Gone quiet"), std::nullopt};
        return {StateKind::run, T("进行中", "Working"), std::nullopt};
    }
    switch (*run.status) {
        case RunStatus::done: return {StateKind::done, T("完成了", "Done"), std::nullopt};
        case RunStatus::busy: return {StateKind::wait, T("对方正忙", "The session was busy"), T("稍后再试", "Try again later")};
        case RunStatus::unsupported: return {StateKind::fail, T("这里做不了", "Can't be done here"), std::nullopt};
        case RunStatus::unverified:
            return {StateKind::risk, T("做了，但没能确认", "Done, but not confirmed"), std::nullopt};
        case RunStatus::withdrawn: return {StateKind::withdrawn, T("已撤回", "Withdrawn"), std::nullopt};
        case RunStatus::aborted: return {StateKind::pause, T("已停下", "Stopped"), std::nullopt};
        case RunStatus::error: return {StateKind::fail, T("没做成", "Didn't work"), std::nullopt};
        case RunStatus::need_human: return {StateKind::you, T("需要你接手", "Needs you to take over"), std::nullopt};
    }
    return {StateKind::run, T("进行中", "Working"), std::nullopt};
}

}  // namespace mv
