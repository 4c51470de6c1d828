#include "main/Operations/WindowFrame.hpp"

#include <algorithm>
#include <limits>

#include "main/Operations/OverlayBadge.hpp"
#include "main/Operations/OverlayInk.hpp"
#include "platform/appkit/Animation.hpp"
#include "platform/appkit/LayerView.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Window.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace ui = platform::ui;

namespace {

std::unique_ptr<ak::Panel> overlayPanel(bool ignoresMouse) {
    auto p = std::make_unique<ak::Panel>(ak::Rect{0, 0, 0, 0}, ak::styleMask::nonactivatingPanel, true);
    p->isOpaque = false;
    p->backgroundColor = ui::Color::clear();
    p->hasShadow = false;
    p->setIgnoresMouseEvents(ignoresMouse);
    p->becomesKeyOnlyIfNeeded = true;
    p->level = ak::windowLevel::status;
    p->sharingType = ak::SharingType::none;
    p->collectionBehavior = ak::collectionBehavior::canJoinAllSpaces | ak::collectionBehavior::stationary |
                            ak::collectionBehavior::ignoresCycle | ak::collectionBehavior::fullScreenAuxiliary;
    return p;
}

double intersectionArea(const ak::Rect& a, const ak::Rect& b) {
    double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

WindowFrame::WindowFrame()
    : m_panel(overlayPanel(true)), m_badgePanel(overlayPanel(false)), m_self(std::make_shared<WindowFrame*>(this)) {
    auto content = std::make_shared<ak::LayerView>();
    m_outline = ui::ShapeLayer::make();
    m_outline->fillColor.reset();
    m_outline->strokeColor = OverlayInk::sand();
    m_outline->lineWidth = 2.5;
    m_outline->setShadow(OverlayInk::ink(), 0.25, 2, {0, 0});
    m_outline->setAnchorPoint({0, 0});
    content->layer()->addSublayer(m_outline);
    m_panel->setContentView(content);
    m_badgeHost = std::make_shared<ak::FirstMouseHostingView>(OverlayBadge{"", ""});
    m_badgePanel->setContentView(m_badgeHost);
}

WindowFrame::~WindowFrame() { *m_self = nullptr; }

void WindowFrame::show(ak::Rect w, const std::string& label, const std::string& runId) {
    Shown next{w, label, runId};
    if (m_shown == next) return;
    m_shown = next;
    m_badgeHost->setRootView(OverlayBadge{label, runId});
    ak::Size fit = m_badgeHost->fittingSize();
    ak::Rect r{w.x - 4, w.y - 4, w.width + 8, w.height + 8};
    double badgeWidth = std::min(fit.width, std::max(w.width - 20, 220.0));

    // The screen holding most of the window says how high the badge may go.
    double top = std::numeric_limits<double>::max();
    double best = -1;
    for (const auto& s : ak::Screen::screens()) {
        double area = intersectionArea(s.frame, w);
        if (area > best) best = area, top = s.visibleFrame.maxY();
    }
    double badgeY = fit.height + 6 <= top - r.maxY() ? r.maxY() + 6 : w.maxY() - 40 - fit.height;
    double badgeX = w.maxX() - badgeWidth - 10;

    m_panel->setFrame({r.x - 8, r.y - 8, r.width + 16, r.height + 16}, false);
    m_badgePanel->setFrame({badgeX, badgeY, badgeWidth, fit.height}, true);
    ui::Transaction::run(true, [&] {
        m_outline->setFrame({0, 0, r.width + 16, r.height + 16});
        m_outline->path = ui::Path().addRoundedRect({8, 8, w.width + 8, w.height + 8}, 14, false);
    });

    for (int i = 0; i < 2; ++i) {
        ak::Panel* p = i ? m_badgePanel.get() : m_panel.get();
        if (p->isVisible() && !m_fading[i]) continue;
        if (!p->isVisible()) {
            p->alphaValue = 0;
            p->orderFrontRegardless();
        }
        // Fading in, or back from a fade-out still under way (whose end then leaves the panel be).
        m_fading[i] = false;
        ++m_fades[i];
        ak::AnimationContext::runAnimationGroup([p](ak::AnimationContext& c) {
            c.duration = 0.2;
            ak::animator(*p).setAlphaValue(1);
        });
    }
}

void WindowFrame::hide() {
    m_shown.reset();
    std::weak_ptr<WindowFrame*> weak = m_self;
    for (int i = 0; i < 2; ++i) {
        ak::Panel* p = i ? m_badgePanel.get() : m_panel.get();
        // The overlay hides at every tick while there is nothing to frame: a fade under way is let run.
        if (!p->isVisible() || m_fading[i]) continue;
        m_fading[i] = true;
        unsigned fade = ++m_fades[i];
        ak::AnimationContext::runAnimationGroup(
            [p](ak::AnimationContext& c) {
                c.duration = 0.3;
                ak::animator(*p).setAlphaValue(0);
            },
            [weak, p, i, fade] {
                auto s = weak.lock();
                if (!s || !*s || (*s)->m_fades[i] != fade) return;
                (*s)->m_fading[i] = false;
                if (p->alphaValue == 0) p->orderOut();
            });
    }
}

}  // namespace mv
