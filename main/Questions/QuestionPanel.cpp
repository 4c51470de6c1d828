// The panel set and its lane panels: which lanes exist, their windows, and one update pass that places every
// panel beside its agent's window and keeps it clear of the panels placed before it.
#include "main/Questions/QuestionPanel.hpp"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "main/Questions/AgentWindow.hpp"
#include "main/Questions/QuestionCard.hpp"
#include "main/Questions/QuestionOverflow.hpp"
#include "platform/appkit/Animation.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace mv {

namespace ak = platform::appkit;

// ---- One lane's panel

LanePanel::LanePanel(std::unique_ptr<QuestionLane> l) : lane(std::move(l)), window(std::make_unique<QuestionWindow>()) {
    // The person is working in the agent's application: the first click on an answer must answer, not only
    // make the panel key.
    host = std::make_shared<ak::FirstMouseHostingView>(
        platform::ui::view(app::QuestionCard{lane.get(), QuestionPanel::kWidth, true}));
    // The window takes the height the card will be placed at before the card goes in: the card's first layout
    // is the one it is shown with, not one at the window's starting size and another at its own.
    window->setFrame({0, 0, QuestionPanel::kWidth, QuestionPanel::heightFor(*host)}, false);
    window->setContentView(host);
    QuestionLane* laneRef = lane.get();
    std::weak_ptr<bool> alive = m_alive;
    window->onCommandReturn = [laneRef, alive] {
        if (alive.lock()) laneRef->commandReturn = laneRef->commandReturn.get() + 1;
    };
    window->onCommandDigit = [laneRef, alive](int n) {
        if (alive.lock()) laneRef->pressDigit(n);
    };
    window->onHide = [laneRef, alive] {
        if (alive.lock()) laneRef->putOff();
    };
    // The window posts its moves while the frame changes, on the main thread; moves made while `moving` is
    // set are the panel's own, any other is the person's drag.
    bag.add(platform::observe::NotificationCenter::defaultCenter().addObserver(
        ak::notifications::windowDidMove,
        [this, alive](const platform::observe::Notification&) {
            if (!alive.lock() || moving) return;
            auto shown = lane->shownRefs();
            pinned = shown.empty() ? std::nullopt : std::optional<std::string>(shown.front()->id);
        },
        window.get()));
}

LanePanel::~LanePanel() {
    *m_alive = false;
    bag.clear();
    if (window && window->isVisible()) window->orderOut();
}

std::optional<ak::Rect> LanePanel::update(const std::vector<ak::Rect>& avoiding) {
    // The anchor is looked at where the store holds it, and only until the card is measured: measuring may run
    // the card's own changes, which may assign the store's lists. The agent's window is found before that.
    const QuestionModel::Question* anchor = nullptr;
    if (auto folding = lane->foldingRefs(); !folding.empty()) anchor = &folding.back()->question;
    else if (auto shown = lane->shownRefs(); !shown.empty()) anchor = shown.front();
    if (!anchor) {
        if (window->isVisible()) window->orderOut();
        lastQuestion.reset();
        return std::nullopt;
    }
    const bool isNew = lastQuestion != anchor->id;
    if (isNew) lastQuestion = anchor->id;
    if (isNew && pinned != lastQuestion) pinned.reset();
    const bool isPinned = pinned == lastQuestion;
    std::optional<AgentWindow::Found> found;
    if (host && !isPinned) found = AgentWindow::find(*anchor);
    anchor = nullptr;

    const bool wasVisible = window->isVisible();
    const bool animate = isNew && wasVisible && !ak::Workspace::shared().accessibilityDisplayShouldReduceMotion();
    ak::Rect target = window->frame();
    if (host) {
        const double height = QuestionPanel::heightFor(*host);
        const ak::Size size{QuestionPanel::kWidth, height};
        const ak::Rect now = window->frame();
        if (isPinned) {
            target = {now.x, now.y + now.height - height, QuestionPanel::kWidth, height};
        } else {
            std::optional<std::string> bundle = found ? std::optional<std::string>(found->bundle) : std::nullopt;
            if (lane->dockedApp.get() != bundle) lane->dockedApp = bundle;
            if (found && found->here) target = QuestionPanel::beside(found->frame, size);
            else if (found) target = QuestionPanel::corner(size, found->frame);
            else target = QuestionPanel::corner(size);
            target = QuestionPanel::clear(target, avoiding);
        }
    }

    if (!(ak::integral(target) == ak::integral(window->frame()))) {
        moving = true;
        if (animate) {
            std::weak_ptr<bool> alive = m_alive;
            ak::AnimationContext::runAnimationGroup(
                [&](ak::AnimationContext& ctx) {
                    ctx.duration = 0.22;
                    ctx.timingFunction = ak::TimingFunction::easeInEaseOut;
                    ak::animator(*window).setFrame(target, true);
                },
                [this, alive] {
                    if (!alive.lock()) return;
                    moving = false;
                    // The glass panel's shadow is worked out again where the move ended.
                    window->invalidateShadow();
                });
        } else {
            window->setFrame(target, true);
            moving = false;
            window->invalidateShadow();
        }
    }
    if (!wasVisible) {
        window->alphaValue = 0;
        window->orderFrontRegardless();
        ak::AnimationContext::runAnimationGroup([&](ak::AnimationContext& ctx) {
            ctx.duration = 0.18;
            ak::animator(*window).setAlphaValue(1);
        });
    }
    return target;
}

double QuestionPanel::heightFor(ak::HostingView& host) {
    return std::min(std::max(host.fittingSize().height, kMinHeight), tallest());
}

double QuestionPanel::tallest() {
    std::optional<double> lowest;
    for (const auto& s : ak::Screen::screens())
        lowest = std::min(lowest.value_or(s.visibleFrame.height), s.visibleFrame.height);
    if (!lowest) return 100000;
    return std::max(kMinHeight, *lowest - 2 * kMargin);
}

// ---- The panel set

QuestionPanel::QuestionPanel(QuestionModel& m) : model(m) {}

QuestionPanel::~QuestionPanel() {
    *m_alive = false;
    m_listWatch.reset();
    bag.clear();
    timer.reset();
    panels.clear();
    if (overflow && overflow->isVisible()) overflow->orderOut();
}

void QuestionPanel::start() {
    std::weak_ptr<bool> alive = m_alive;
    // A change is announced before it is made: the pass runs on the next turn, after it. One pass is enough
    // for any number of changes announced meanwhile.
    auto queued = std::make_shared<bool>(false);
    bag.add(model.objectWillChange.sink([this, alive, queued] {
        if (*queued) return;
        *queued = true;
        platform::loop::Queue::main().async([this, alive, queued] {
            *queued = false;
            if (alive.lock()) update();
        });
    }));
    // The agents' windows as the desktop announces their changes: a moved window moves its panel at once, and
    // the passes in between read the lists kept since the last announcement without asking the desktop.
    auto listQueued = std::make_shared<std::atomic<bool>>(false);
    try {
        m_listWatch = platform::desktop::Desktop::shared().watchLists([this, alive, listQueued] {
            if (listQueued->exchange(true)) return;
            platform::loop::Queue::main().async([this, alive, listQueued] {
                *listQueued = false;
                if (alive.lock()) update();
            });
        });
    } catch (const platform::desktop::DesktopUnavailable& e) {
        platform::base::Log::line("vond", std::string("the question panels cannot follow the desktop's windows: ") + e.what());
    }
    m_ticks = 0;
    timer = platform::loop::Timer::repeating(kTick, platform::loop::TimerModes::common, [this, alive] {
        if (!alive.lock()) return;
        ++m_ticks;
        if (m_ticks % 4 == 0) model.poll();
        update();
    });
    timer->setTolerance(kTick / 10);   // shares a wake-up with other timers due within a tenth of its interval
    model.poll();
}

std::vector<std::string> QuestionPanel::laneKeys() const {
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    std::string k;   // one room for every question's key; a lane's own is made once
    auto add = [&](const QuestionModel::Question& q) {
        QuestionLane::keyInto(q, k);
        if (seen.count(k)) return;
        seen.insert(k);
        keys.push_back(k);
    };
    // Looked at where the store holds them: a tick copies no question.
    for (const auto* f : model.foldingRefs()) add(f->question);
    for (const auto* q : model.shownRefs()) add(*q);
    return keys;
}

void QuestionPanel::update() {
    model.tick();
    std::vector<std::string> keys;
    if (!suppressed() && !quiet()) keys = laneKeys();
    // The first lanes get panels; the rest wait behind one overflow line.
    const int more = keys.size() > kMaxPanels ? static_cast<int>(keys.size() - kMaxPanels) : 0;
    if (more > 0) keys.resize(kMaxPanels);
    // At most kMaxPanels keys: looked through in place, no set made.
    for (auto it = panels.begin(); it != panels.end();) {
        if (std::find(keys.begin(), keys.end(), it->first) != keys.end()) {
            ++it;
            continue;
        }
        if (it->second->window->isVisible()) it->second->window->orderOut();
        it->second->bag.clear();
        it = panels.erase(it);
    }
    std::vector<ak::Rect> placed;
    AgentWindow::Pass pass;   // the lanes share one read of the desktop's lists
    for (const auto& key : keys) {
        auto& panel = panels[key];
        if (!panel) panel = std::make_unique<LanePanel>(std::make_unique<QuestionLane>(model, key));
        if (auto frame = panel->update(placed)) placed.push_back(*frame);
    }
    placeOverflow(more, placed);
}

namespace {

bool coversAny(const ak::Rect& f, const std::vector<ak::Rect>& others) {
    return std::any_of(others.begin(), others.end(), [&](const ak::Rect& o) { return ak::intersects(o, f); });
}

// Where the overflow line goes: moved off the panels from the corner as a panel would be. Those moves give up
// once the corner's column and the row under it are full, over the last panel's header; the line is short, so
// then it goes just under or over a panel, in line with its right edge, where it covers none.
ak::Rect overflowSpot(const ak::Size& size, const std::vector<ak::Rect>& panels) {
    const ak::Rect moved = QuestionPanel::clear(QuestionPanel::corner(size), panels);
    if (!coversAny(moved, panels)) return moved;
    constexpr double gap = QuestionPanel::kGap, margin = QuestionPanel::kMargin;
    for (const auto& p : panels) {
        auto s = QuestionPanel::screen(p);
        if (!s) continue;
        const ak::Rect& v = s->visibleFrame;
        for (double y : {p.minY() - gap - size.height, p.maxY() + gap}) {
            const ak::Rect f{p.maxX() - size.width, y, size.width, size.height};
            const bool onScreen = f.minX() >= v.minX() + margin && f.maxX() <= v.maxX() - margin &&
                                  f.minY() >= v.minY() + margin && f.maxY() <= v.maxY() - margin;
            if (onScreen && !coversAny(f, panels)) return f;
        }
    }
    return moved;
}

}  // namespace

void QuestionPanel::placeOverflow(int more, const std::vector<ak::Rect>& avoiding) {
    if (more <= 0) {
        if (overflow && overflow->isVisible()) overflow->orderOut();
        overflow.reset();
        m_overflowHost.reset();
        m_overflowCount = 0;
        return;
    }
    if (!overflow) overflow = std::make_unique<QuestionWindow>();
    if (more != m_overflowCount || !m_overflowHost) {
        m_overflowCount = more;
        std::weak_ptr<bool> alive = m_alive;
        std::function<void()> all;
        if (showAll) all = [this, alive] { if (alive.lock() && showAll) showAll(); };
        m_overflowHost = std::make_shared<ak::FirstMouseHostingView>(
            platform::ui::view(app::QuestionOverflow{more, std::move(all)}));
        overflow->setContentView(m_overflowHost);
    }
    const double height = std::max(m_overflowHost->fittingSize().height, 36.0);
    ak::Rect target = overflowSpot({kWidth, height}, avoiding);
    if (!(ak::integral(target) == ak::integral(overflow->frame()))) overflow->setFrame(target, true);
    if (!overflow->isVisible()) overflow->orderFrontRegardless();
}

}  // namespace mv
