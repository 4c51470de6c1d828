#include "main/Updates/VondUpdateMachine.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/Defaults.hpp"

namespace mv {

using K = VondUpdateMachine::Kind;
using B = VondUpdateBlocker;

void VondUpdateMachine::resetInvolvement() {
    trigger = VondUpdateTrigger::background;
    asksPerson = false;
    offered.reset();
}

std::optional<VondUpdateBlocker> VondUpdateMachine::blocker(const VondIdleState& s, VondUpdateTrigger trigger) {
    if (s.operating) return B::operating;
    if (s.covered) return B::covered;
    if (s.pairing) return B::pairing;
    if (s.unsentAnswer) return B::unsentAnswer;
    if (s.composing) return B::composing;
    if (trigger != VondUpdateTrigger::background) return std::nullopt;
    if (s.questionOpen) return B::questionOpen;
    if (s.commandBarOpen) return B::commandBar;
    if (s.usedRecently) return B::inUse;
    return std::nullopt;
}

VondUpdateMachine::Decision VondUpdateMachine::decision(const VondIdleState& idle) const {
    if (!is(K::ready)) return Decision::notReady();
    if (asksPerson && trigger == VondUpdateTrigger::background) return Decision::wait(B::needsClick);
    if (auto b = blocker(idle, trigger)) return Decision::wait(*b);
    return Decision::proceed();
}

namespace {
void refreshFraction(VondUpdateMachine& m) {
    if (!m.is(K::downloading)) return;
    std::optional<double> f;
    if (m.expected != 0) f = std::min(1.0, static_cast<double>(m.received) / static_cast<double>(m.expected));
    m.phase = VondUpdateMachine::Phase::downloading(m.phase.version, f);
}
}  // namespace

void VondUpdateMachine::expectedLength(uint64_t n) {
    expected = n;
    refreshFraction(*this);
}

void VondUpdateMachine::receivedData(uint64_t n) {
    received = n > UINT64_MAX - received ? UINT64_MAX : received + n;
    refreshFraction(*this);
}

void VondUpdateMachine::released(const std::optional<std::string>& reason) {
    if (is(K::ready)) phase = reason ? Phase::failed(*reason) : Phase::idle();
    else if (is(K::installing)) phase = Phase::failed(reason.value_or(installNotFinished()));
    else return;
    resetInvolvement();
}

void VondUpdateMachine::dismissed() {
    switch (phase.kind) {
        case K::downloading:
        case K::preparing:
        case K::checking:
            phase = Phase::idle();
            trigger = VondUpdateTrigger::background;
            break;
        case K::ready:
            phase = Phase::idle();
            resetInvolvement();
            break;
        case K::installing:
            phase = Phase::failed(installNotFinished());
            resetInvolvement();
            break;
        default: break;
    }
}

// ---- lines ----

std::string VondUpdateMachine::installNotFinished(bool zh) { return zh ? "安装没有完成" : "The install didn't finish"; }

std::string VondUpdateMachine::restartTitle(const std::string& v, bool zh) {
    return (zh ? "重启并更新到 " : "Restart to Update to ") + v;
}

std::string VondUpdateMachine::downloadingLine(const std::optional<std::string>& v, std::optional<double> f, bool zh) {
    std::string base = v ? (zh ? "正在下载 " : "Downloading ") + *v : (zh ? "正在下载更新" : "Downloading the update");
    if (!f) return base + "…";
    double pct = std::round(std::clamp(*f, 0.0, 1.0) * 100.0);
    return base + " · " + std::to_string(static_cast<int>(pct)) + "%";
}

std::string VondUpdateMachine::clickLine(const std::string& v, bool zh) {
    return v + (zh ? " 已下好，点重启并更新来安装" : " is ready; click Restart to Update to install");
}

std::string VondUpdateMachine::readyLine(const std::string& v, bool zh) {
    return v + (zh ? " 已下好，Vond 空闲时会自己重启更新" : " is ready; Vond restarts to update on its own when idle");
}

std::optional<std::string> VondUpdateMachine::waitLine(VondUpdateBlocker b, bool zh) {
    switch (b) {
        case B::operating: return zh ? "Vond 操作完就重启更新" : "Restarts to update when Vond's operation ends";
        case B::covered: return zh ? "屏幕遮住时不重启，回来后再更新" : "Not while the screen is covered; updates once you're back";
        case B::pairing: return zh ? "添加手机完成后就重启更新" : "Restarts to update once the phone is added";
        case B::unsentAnswer: return zh ? "回答发出后就重启更新" : "Restarts to update once your answer is sent";
        case B::composing: return zh ? "草稿发出或关掉后就重启更新" : "Restarts to update once your draft is sent or closed";
        default: return std::nullopt;
    }
}

std::optional<std::string> VondUpdateMachine::sidebarLine(bool zh) const {
    switch (phase.kind) {
        case K::ready: return restartTitle(phase.versionText(), zh);
        case K::installing: return zh ? "正在重启…" : "Restarting…";
        case K::downloading: return downloadingLine(phase.version, phase.fraction, zh);
        case K::preparing:
            if (phase.version) return (zh ? "正在准备 " : "Preparing ") + *phase.version + "…";
            return zh ? "正在准备更新…" : "Preparing the update…";
        default: return std::nullopt;
    }
}

std::optional<std::string> VondUpdateMachine::statusLine(std::optional<VondUpdateBlocker> b, bool zh) const {
    switch (phase.kind) {
        case K::upToDate: return zh ? "已是最新" : "Up to date";
        case K::downloading:
        case K::preparing:
        case K::installing: return sidebarLine(zh);
        case K::ready: {
            auto v = phase.versionText();
            if (b == B::needsClick) return clickLine(v, zh);
            if (trigger != VondUpdateTrigger::background && b)
                if (auto w = waitLine(*b, zh)) return w;
            return readyLine(v, zh);
        }
        case K::manual: return phase.versionText() + (zh ? " 需要从下载页安装" : " must be installed from the download page");
        case K::failed: return (zh ? "没能更新：" : "Couldn't update: ") + phase.reason;
        case K::idle: return std::nullopt;
        case K::checking: return zh ? "正在检查更新…" : "Checking for updates…";
    }
    return std::nullopt;
}

std::string VondUpdateMachine::menuTitle(bool zh) const {
    switch (phase.kind) {
        case K::downloading: return downloadingLine(phase.version, phase.fraction, zh);
        case K::preparing:
        case K::installing: return *sidebarLine(zh);
        case K::ready: return restartTitle(phase.versionText(), zh);
        case K::manual: return zh ? "打开下载页" : "Open Download Page";
        case K::checking: return zh ? "正在检查更新…" : "Checking for updates…";
        default: return zh ? "检查更新…" : "Check for Updates…";
    }
}

// ---- versions ----

namespace {
// Each piece as its digits without leading zeros; "" stands for 0 (also for a piece that is not a whole number).
std::vector<std::string> versionPieces(const std::string& v) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= v.size()) {
        size_t j = v.find('.', i);
        if (j == std::string::npos) j = v.size();
        std::string piece = v.substr(i, j - i);
        if (!piece.empty()) {
            bool digits = std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits) piece.clear();
            size_t nz = piece.find_first_not_of('0');
            out.push_back(nz == std::string::npos ? std::string() : piece.substr(nz));
        }
        i = j + 1;
    }
    return out;
}
int comparePiece(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}
}  // namespace

bool VondUpdateMachine::newer(const std::string& a, const std::string& than) {
    auto x = versionPieces(a), y = versionPieces(than);
    size_t n = std::max(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        int c = comparePiece(i < x.size() ? x[i] : std::string(), i < y.size() ? y[i] : std::string());
        if (c != 0) return c > 0;
    }
    return false;
}

std::optional<std::string> VondUpdateMachine::justUpdated(platform::base::Defaults& defaults, const std::optional<std::string>& shortVersion,
                                                          const std::optional<std::string>& build) {
    if (!build || build->empty()) return std::nullopt;
    auto stored = defaults.string("updatesLastLaunchedBuild");
    defaults.setString("updatesLastLaunchedBuild", *build);
    if (!stored) return std::nullopt;
    if (newer(*build, *stored) && shortVersion && !shortVersion->empty()) return shortVersion;
    return std::nullopt;
}

}  // namespace mv
