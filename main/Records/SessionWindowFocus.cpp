#include "main/Records/SessionWindowFocus.hpp"

#include <algorithm>
#include <memory>

#include "platform/base/Text.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Task.hpp"

namespace mv::SessionWindowFocus {

namespace dk = platform::desktop;
using platform::base::Text;

std::optional<Candidate> unique(const std::vector<Candidate>& candidates, const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (auto& n : names)
        if (Text::graphemeCount(n) > 2) kept.push_back(n);
    std::optional<Candidate> found;
    int matches = 0;
    for (auto& c : candidates) {
        bool hit = std::any_of(kept.begin(), kept.end(),
                               [&](const std::string& n) { return Text::containsIgnoringCase(c.title, n); });
        if (!hit) continue;
        if (++matches == 1) found = c;
    }
    if (matches != 1) return std::nullopt;
    return found;
}

namespace {

// The confirmation: the application's focused window is ours and the application is in front. Ten looks
// 50 ms apart, then one more wait before giving up; a cancelled wait does not cut the loop short.
struct FocusConfirm : std::enable_shared_from_this<FocusConfirm> {
    dk::AXElement app, window;
    int32_t pid = 0;
    int checks = 0;
    std::function<void(bool)> done;
    platform::loop::Task wait;

    bool passes() {
        auto& d = dk::Desktop::shared();
        dk::AXValue v;
        if (d.copyAttribute(app, "AXFocusedWindow", v) != dk::ax::success) return false;
        auto e = v.element();
        if (!e || !(*e == window)) return false;
        auto front = d.frontmostApp();
        return front && front->pid == pid;
    }
    void step() {
        // A desktop lost between two looks is a failed open, never an exception out of the wait.
        bool ok = false;
        try {
            ok = passes();
        } catch (const std::exception&) {
            return finish(false);
        }
        if (ok) return finish(true);
        ++checks;
        auto self = shared_from_this();
        wait = platform::loop::Task::sleep(0.05, [self](bool) {
            if (self->checks >= 10) return self->finish(false);
            self->step();
        });
    }
    void finish(bool ok) {
        auto d = std::move(done);
        done = nullptr;
        if (d) d(ok);
        // Let go of the wait task without cancelling the code running in it.
        wait.detach();
    }
};

}  // namespace

void raise(const std::vector<std::string>& names, const std::vector<std::string>& bundles,
           std::function<void(bool)> done) {
    auto fail = [&] { done(false); };
    dk::Desktop* desktop = nullptr;
    try {
        desktop = &dk::Desktop::shared();
        if (!desktop->accessibilityTrusted()) return fail();
    } catch (const std::exception&) {
        return fail();
    }
    auto& d = *desktop;
    try {
        dk::WindowListOptions options;
        options.onScreenOnly = false;
        options.excludeDesktopElements = true;
        auto list = d.windowList(options);
        if (!list) return fail();
        auto apps = d.runningApps();
        if (!apps) return fail();
        std::vector<Candidate> candidates;
        for (auto& w : *list) {
            if (!w.layer || *w.layer != 0 || !w.name || w.ownerPid == 0 || w.number == 0) continue;
            auto app = std::find_if(apps->begin(), apps->end(), [&](const dk::RunningApp& a) { return a.pid == w.ownerPid; });
            if (app == apps->end() || !app->bundleId) continue;
            if (std::find(bundles.begin(), bundles.end(), *app->bundleId) == bundles.end()) continue;
            candidates.push_back({w.ownerPid, w.number, *w.name});
        }
        auto chosen = unique(candidates, names);
        if (!chosen) return fail();
        auto apps2 = d.runningApps();
        if (!apps2 || std::none_of(apps2->begin(), apps2->end(), [&](const dk::RunningApp& a) { return a.pid == chosen->pid; }))
            return fail();
        dk::AXElement app{chosen->pid, ""};
        dk::AXValue windows;
        if (d.copyAttribute(app, "AXWindows", windows) != dk::ax::success) return fail();
        auto elements = windows.elements();
        if (!elements) return fail();
        std::vector<dk::AXElement> titled;
        for (auto& e : *elements) {
            dk::AXValue t;
            if (d.copyAttribute(e, "AXTitle", t) == dk::ax::success && t.string() == chosen->title) titled.push_back(e);
        }
        if (titled.size() != 1) return fail();
        dk::AXElement window = titled.front();
        d.setAttribute(window, "AXMinimized", dk::AXValue::ofBool(false));
        d.activate(chosen->pid);
        d.setAttribute(app, "AXFocusedWindow", dk::AXValue::ofElement(window));
        if (d.performAction(window, "AXRaise") != dk::ax::success) return fail();
        auto confirm = std::make_shared<FocusConfirm>();
        confirm->app = app;
        confirm->window = window;
        confirm->pid = chosen->pid;
        confirm->done = std::move(done);
        confirm->step();
    } catch (const std::exception&) {
        // A desktop that cannot be reached raises nothing.
        if (done) done(false);
    }
}

}  // namespace mv::SessionWindowFocus
