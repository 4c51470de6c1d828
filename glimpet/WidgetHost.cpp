#include "glimpet/WidgetHost.hpp"

#include <algorithm>

#include "glimpet/VondWidget.hpp"
#include "glimpet/VondWidgetView.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/services/WidgetCenter.hpp"
#include "platform/ui/Host.hpp"

namespace mv {

namespace b = platform::base;
namespace loop = platform::loop;
namespace ui = platform::ui;

namespace {
constexpr double kRewatchAfter = 2;
}  // namespace

WidgetHost::WidgetHost(Options options) : m_options(std::move(options)) {}

std::string WidgetHost::doubleSizePath(const std::string& out) {
    auto dot = out.rfind('.');
    auto slash = out.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) return out + "@2x";
    return out.substr(0, dot) + "@2x" + out.substr(dot);
}

bool WidgetHost::draw(const VondEntry& entry, const std::string& out, std::string* summary) {
    ui::Host host(VondWidget::content(entry));
    host.layout(ui::widgetSize(ui::WidgetFamily::systemSmall));
    if (summary) {
        auto look = VondWidgetView::look(entry.glance, loop::Clock::current().now());
        *summary = std::string(look.kind.rawValue()) + " " +
                   (look.available ? std::to_string(*entry.glance->needs) : std::string("—"));
    }
    bool ok = true;
    for (auto [path, scale] : {std::pair{out, 1.0}, std::pair{doubleSizePath(out), 2.0}}) {
        auto png = host.pngBytes(scale);
        ok = !png.empty() && b::writeAtomic(path, png, 0644) && ok;
    }
    return ok;
}

bool WidgetHost::start() {
    watchContainer();
    return reload();
}

bool WidgetHost::reload() {
    m_requestTimer.invalidate();
    auto timeline = m_provider.timeline({ui::WidgetFamily::systemSmall, false});
    std::string summary;
    bool ok = !timeline.entries.empty() && draw(timeline.entries.front(), m_options.out, &summary);
    ++m_drawings;
    m_lastDrawing = loop::Clock::current().continuous();
    if (m_options.report) m_options.report((ok ? "drew " : "could not draw ") + m_options.out + " " + summary);

    m_reloadTimer.invalidate();
    m_reloadDate.reset();
    if (timeline.policy.kind == ui::TimelineReloadPolicy::Kind::after) {
        m_reloadDate = timeline.policy.date;
        double wait = std::max(0.0, timeline.policy.date - loop::Clock::current().now());
        m_reloadTimer = loop::Timer::once(wait, loop::TimerModes::common, [this] { reload(); });
    }
    return ok;
}

void WidgetHost::requestReload() {
    if (m_requestTimer.isValid()) return;
    double wait = 0;
    if (m_lastDrawing)
        wait = std::max(0.0, *m_lastDrawing + m_options.minimumGap - loop::Clock::current().continuous());
    m_requestTimer = loop::Timer::once(wait, loop::TimerModes::common, [this] { reload(); });
}

void WidgetHost::watchContainer() {
    m_rewatchTimer.invalidate();
    if (!m_options.groupContainer) return;
    const std::string& container = *m_options.groupContainer;
    // The system would have made the container for the two; here the host stands in for it.
    b::makeDirs(container, 0700);
    m_watch = loop::FileWatch::folder(
        container,
        [this](const loop::FileEvent& e) {
            if (e.folderGone()) {
                // Made again shortly (the person cleared their data): watch the new one, and draw what it holds.
                m_watch.cancel();
                m_rewatchTimer = loop::Timer::once(kRewatchAfter, loop::TimerModes::common, [this] {
                    watchContainer();
                    requestReload();
                });
                return;
            }
            if (e.name == platform::services::WidgetCenter::reloadMarkName &&
                (e.closedWrite() || e.movedTo() || e.created()))
                requestReload();
        },
        false);
    if (!m_watch.isActive())
        m_rewatchTimer = loop::Timer::once(kRewatchAfter, loop::TimerModes::common, [this] { watchContainer(); });
}

}  // namespace mv
