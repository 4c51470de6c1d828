#include "main/Companion/Pet.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Companion/Buddy.hpp"
#include "main/Companion/ZuliFigure.hpp"
#include "main/Companion/ZuliMoments.hpp"
#include "main/Companion/ZuliTab.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "main/Records/OperationResult.hpp"
#include "main/Operations/VondOperationWords.hpp"
#include "main/Sync/AppNames.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/observe/NotificationCenter.hpp"
#include "platform/ui/Environment.hpp"
#include "platform/ui/Stored.hpp"

namespace mv {

namespace ui = platform::ui;
namespace ak = platform::appkit;

std::vector<std::pair<std::string, std::function<void()>>> PetMenu::items() const {
    auto pick = [this](const char* zh, const char* en) { return std::string(chinese ? zh : en); };
    std::vector<std::pair<std::string, std::function<void()>>> menu{{pick("大小", "Size"), nullptr}};
    for (const auto& s : ZuliTab::sizes) {
        double value = s.scale;
        // A stored size outside the table ticks none.
        menu.push_back({(s.scale == scale ? "✓ " : "    ") + pick(s.zh, s.en),
                        [value] { platform::base::Defaults::standard().setDouble(ZuliTab::scaleKey, value); }});
    }
    menu.push_back({"", nullptr});
    if (actions.moved && actions.moved()) menu.push_back({pick("放回右上角", "Move Back to Corner"), actions.resetPlace});
    menu.push_back({pick("隐藏（菜单栏右键可以再显示）", "Hide (right-click the menu bar mark to show her again)"), actions.hide});
    return menu;
}

ui::View Pet::body(ui::Context& ctx) const {
    const bool zh = UILanguage::isChinese();
    auto& center = platform::observe::NotificationCenter::defaultCenter();
    auto active = center.publisher(ak::notifications::applicationDidBecomeActive);
    auto resigned = center.publisher(ak::notifications::applicationDidResignActive);
    ctx.observe(active);
    ctx.observe(resigned);
    const bool foreground = ak::Application::shared().isActive();
    const bool reduceMotion = ctx.env(ui::env::reduceMotion);
    const double size = std::max(1.0, side - 12);
    const double scale = ui::storedDouble(ctx, ZuliTab::scaleKey, 1.0).get();

    bool takeover = moments && moments->moment.get() == ZuliMoments::Moment::takeover;
    ZuliStill pose = takeover ? ZuliStill(ZuliStill::onDuty) : buddy ? buddy->still.get() : ZuliStill(ZuliStill::rest);
    bool attending = model && model->attending.get();
    std::optional<ui::Animation> spring;
    if (!reduceMotion && foreground && !ak::Workspace::shared().accessibilityDisplayShouldReduceMotion())
        spring = ui::Animation::spring(0.42, 0.84, 0);

    auto figure = ui::View(ZuliFigure{pose, size, buddy})
                      .accessibilityHidden()
                      .frame(size, size)
                      .shadow(ui::Color::rgb(0, 0, 0, 0.25), 6, 0, 3)
                      .onTapGesture(actions.frontier)
                      .scaleEffect(attending && !reduceMotion ? 1.035 : 1.0, ui::UnitPoint::bottom())
                      .animation(spring, attending)
                      .accessibilityIdentifier("zuli-figure");
    std::vector<ui::View> layers{figure};

    auto phase = model ? model->phase.get() : ConsoleModel::Phase::idle;
    const auto& current = model ? model->current.get() : std::optional<RunState>{};
    auto appear = ui::Transition::scale().combined(ui::Transition::opacity());
    if (phase == ConsoleModel::Phase::finished && current) {
        auto result = OperationResult::of(*current, ctx.now());
        layers.push_back(ui::ZStack({ui::Circle().fill(ui::ShapeStyle::material(ui::Material::windowBackground)).padding(1),
                                     ui::view(StateGlyph{result.state, 18}).accessibilityHidden()})
                             .frame(18, 18)
                             .accessibilityElement()
                             .accessibilityLabel(result.title)
                             .accessibilityIdentifier("zuli-result")
                             .transition(appear)
                             .frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity).alignment(ui::Alignment::bottomTrailing())));
    }
    if (buddy && buddy->needsYou.get()) {
        layers.push_back(ui::Circle()
                             .fill(MvColor::you())
                             .overlay(ui::Circle().strokeBorder(ui::Color::rgb(1, 1, 1, 0.9), 2))
                             .frame(12, 12)
                             .padding(0.08 * size)
                             .accessibilityHidden()
                             .accessibilityIdentifier("zuli-needs-you")
                             .transition(appear)
                             .frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity).alignment(ui::Alignment::topTrailing())));
    }

    std::string value;
    if (phase == ConsoleModel::Phase::running) {
        if (current) {
            std::string app = current->hostKind && !current->hostKind->empty() ? VondAskHost::label(current->hostKind)
                                                                              : AppNames::name(current->appBundleId);
            value = VondOperationWords::sentence(current->kind, current->readOnly, app);
        }
    } else if (buddy && buddy->needsYou.get()) {
        value = zh ? "需要你" : "Needs you";
    }
    // Dragging her moves her window: measured on the screen, since the window follows the pointer; the window
    // side reads the pointer itself. A press that moves less than 3 points stays a click.
    auto drag = actions.drag;
    return ui::ZStack(std::move(layers))
        .onDragGesture([drag](const ui::DragValue&) { if (drag) drag(false); },
                       [drag](const ui::DragValue&) { if (drag) drag(true); }, 3, ui::CoordinateSpace::global)
        .contextMenu(PetMenu{actions, scale, zh}.items())
        .accessibilityElement(ui::AccessibilityChildren::contain)
        .accessibilityLabel("Zuli")
        .accessibilityAddTraits(ui::AccessibilityTrait::isButton)
        .accessibilityValue(value)
        .accessibilityIdentifier("zuli-pet");
}

}  // namespace mv

// ---- Previews

#include <map>
#include <memory>

#include <cairo.h>

#include <cmath>

#include "main/Companion/ZuliPlayerSurface.hpp"
#include "main/Operations/RunReader.hpp"
#include "platform/appkit/Media.hpp"
#include "platform/base/Bundle.hpp"
#include "main/Records/PersistedState.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

struct PetPreviewModels {
    RunReader reader{"/nonexistent"};
    ConsoleModel model{PersistedState{}, reader};
    Buddy buddy;
    ZuliMoments moments;
};
PetPreviewModels& petModels(const std::string& key) {
    static auto* all = new std::map<std::string, std::unique_ptr<PetPreviewModels>>();
    auto& m = (*all)[key];
    if (!m) m = std::make_unique<PetPreviewModels>();
    return *m;
}
double petSide(double scale) { return scale * 64 + 12; }

// The moving previews' frames: what each of the preview package's clips would show, drawn from her still
// poses (the player itself only names a clip and its time), so a picture says which clip plays at which moment.
cairo_surface_t* petPoseSurface(const std::string& pose) {
    static auto* cache = new std::map<std::string, cairo_surface_t*>();
    if (auto it = cache->find(pose); it != cache->end()) return it->second;
    cairo_surface_t* s = nullptr;
    if (auto path = platform::base::Bundle::main().pathForResource(pose, "png")) {
        s = cairo_image_surface_create_from_png(path->c_str());
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            s = nullptr;
        }
    }
    (*cache)[pose] = s;
    return s;
}

void petPreviewFrame(ui::LayerGraphics& g, const ui::Rect& bounds, const platform::appkit::PlayerItem& item, double t) {
    auto* cr = static_cast<cairo_t*>(g.context());
    // The preview package's figure box (80, 40, 480 x 460 of 642 x 500 pixels from the top left), in layer space.
    const double s = bounds.width / 642;
    const ui::Rect fig{bounds.x + 80 * s, bounds.y + (500 - 40 - 460) * s, 480 * s, 460 * s};
    const double d = item.duration(), p = d > 0 ? std::clamp(t / d, 0.0, 1.0) : 0;
    auto pose = [&](const char* name, double alpha, double lift) {
        cairo_surface_t* img = petPoseSurface(name);
        if (!img || alpha <= 0) return;
        const double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
        const double k = std::min(fig.width / iw, fig.height / ih);
        cairo_save(cr);
        // Layer space has y upward: the picture stands on the figure's bottom edge, drawn flipped.
        cairo_translate(cr, fig.x + (fig.width - iw * k) / 2, fig.y + lift + ih * k);
        cairo_scale(cr, k, -k);
        cairo_set_source_surface(cr, img, 0, 0);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    };
    const std::string& clip = item.clip();
    if (clip == "takeover") {   // from resting to on duty
        pose("zuli-pose-rest-build", 1 - p, 0);
        pose("zuli-pose-work-sleep", p, 0);
    } else if (clip == "celebrate") {   // a hop
        pose("zuli-pose-work-sleep", 1, std::sin(M_PI * p) * 0.15 * fig.height);
    } else if (clip == "work") {
        pose("zuli-pose-work-sleep", 1, 0);
    } else if (clip == "doze") {
        pose("zuli-pose-doze-sleep", 1, 0);
    } else {   // resting, breathing
        pose("zuli-pose-rest-build", 1, std::sin(2 * M_PI * p) * 0.02 * fig.height);
    }
}

// A stand-in pose package (the logical player's clips) in the temporary folder.
ZuliPackage petPreviewPackage() {
    ZuliPackage p;
    p.root = platform::base::Places::userTemp() + "/zuli-preview-pose";
    platform::base::makeDirs(p.root + "/clips", 0700);
    auto clip = [&](const std::string& name, const char* from, const char* to, int ms) {
        p.clips[name] = {name, from, to, ms / 1000.0, {{"", "clips/" + name + ".mov"}}};
        platform::base::writeAtomic(p.root + "/clips/" + name + ".mov", "clip " + name + " " + std::to_string(ms) + "\n");
    };
    clip("rest", "rest", "rest", 2000);
    clip("work", "work", "work", 2000);
    clip("doze", "doze", "doze", 3000);
    clip("takeover", "rest", "work", 1500);
    clip("celebrate", "work", "work", 1200);
    p.hubs = {{ZuliHub::rest, "rest"}, {ZuliHub::work, "work"}, {ZuliHub::doze, "doze"}};
    p.motions = {{ZuliMotion::takeover, "takeover"}, {ZuliMotion::done, "celebrate"}};
    p.frame = {642, 500};
    p.figure = {80, 40, 480, 460};
    return p;
}

// An operation that just finished, and things waiting for her: the result glyph and the badge.
void petFinished(PetPreviewModels& m, const char* kind, int64_t waiting) {
    RunState run;
    run.kind = kind;
    run.status = RunStatus::done;
    m.model.current.set(run);
    m.model.phase.set(ConsoleModel::Phase::finished);
    m.buddy.setAsks(false, waiting);
}

ui::View petStill(const std::string& key, double scale) {
    auto& m = petModels(key);
    petFinished(m, "type", 2);
    double side = petSide(scale);
    return ui::view(Pet{&m.model, &m.buddy, &m.moments, PanelActions{}, side}).frame(side, side).padding(8);
}

ui::View petMoving(const std::string& key, double scale = 1.0, bool extras = false) {
    platform::appkit::PlayerLayer::framePainter() = petPreviewFrame;
    auto& m = petModels(key);
    if (!m.buddy.stage.peek()) m.buddy.stage.set(ZuliStage::make(petPreviewPackage()));
    if (extras) petFinished(m, "send", 1);
    double side = petSide(scale);
    return ui::view(Pet{&m.model, &m.buddy, &m.moments, PanelActions{}, side}).frame(side, side).padding(8);
}

// Lets the clips load and swap in, plays the motion, and holds the picture at `at` seconds of its clip.
std::function<void(ui::Host&)> petAt(const std::string& key, std::optional<ZuliMotion> motion, double at) {
    return [key, motion, at](ui::Host& h) {
        auto& loop = platform::loop::RunLoop::main();
        auto stage = petModels(key).buddy.stage.peek();
        loop.drain();
        loop.drain();
        if (motion) {
            stage->play(*motion, platform::loop::Clock::current().now());
            loop.drain();
            loop.drain();
        }
        if (auto s = stage->surface.lock()) {
            auto& front = *s->slots[s->front];
            front.player->pause();
            front.player->seek(at);
            for (auto& slot : s->slots) slot->layer->removeAllAnimations();   // the end of the cross-fade
        }
        h.update();
    };
}

}  // namespace
}  // namespace mv

UI_PREVIEW("Pet/still, small, a result and the badge", ui::Size{mv::petSide(0.75) + 16, mv::petSide(0.75) + 16},
           [] { return mv::petStill("small", 0.75); });
UI_PREVIEW("Pet/still, medium, a result and the badge", ui::Size{mv::petSide(1.0) + 16, mv::petSide(1.0) + 16},
           [] { return mv::petStill("medium", 1.0); });
UI_PREVIEW("Pet/still, large, a result and the badge", ui::Size{mv::petSide(1.35) + 16, mv::petSide(1.35) + 16},
           [] { return mv::petStill("large", 1.35); });
UI_PREVIEW("Pet/moving, the rest loop at 0.5 s", ui::Size{92, 92}, [] { return mv::petMoving("rest"); },
           mv::petAt("rest", std::nullopt, 0.5));
UI_PREVIEW("Pet/moving, the takeover at 0.75 s", ui::Size{92, 92}, [] { return mv::petMoving("takeover"); },
           mv::petAt("takeover", mv::ZuliMotion::takeover, 0.75));
UI_PREVIEW("Pet/moving, small, done at 0.4 s, a result and the badge", ui::Size{mv::petSide(0.75) + 16, mv::petSide(0.75) + 16},
           [] { return mv::petMoving("done-small", 0.75, true); }, mv::petAt("done-small", mv::ZuliMotion::done, 0.4));
UI_PREVIEW("Pet/moving, large, the takeover at 1.2 s, a result and the badge",
           ui::Size{mv::petSide(1.35) + 16, mv::petSide(1.35) + 16}, [] { return mv::petMoving("takeover-large", 1.35, true); },
           mv::petAt("takeover-large", mv::ZuliMotion::takeover, 1.2));

namespace mv {
namespace {
// The figure's menu as the desktop draws an open menu: a titled choice, a divider, the buttons.
ui::View petMenuPicture(double scale, bool moved) {
    PanelActions a;
    a.moved = [moved] { return moved; };
    std::vector<ui::View> rows;
    for (auto& [title, action] : PetMenu{a, scale, UILanguage::isChinese()}.items()) {
        if (title.empty()) {
            rows.push_back(ui::Divider().padding(ui::Edge::vertical, 4));
            continue;
        }
        rows.push_back(ui::Text(title)
                           .font(ui::Font::system(13))
                           .foregroundStyle(action ? ui::ShapeStyle(ui::Color::primary()) : ui::ShapeStyle(ui::Color::secondary()))
                           .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                           .padding(ui::EdgeInsets{3, 12, 3, 12}));
    }
    return ui::VStack(ui::HAlign::leading, 0, std::move(rows))
        .padding(ui::Edge::vertical, 5)
        .background(ui::RoundedRectangle(8).fill(ui::ShapeStyle::material(ui::Material::menu)))
        .frame(ui::Frame().width(360));
}
}  // namespace
}  // namespace mv

UI_PREVIEW("PetMenu/medium, never moved", [] { return mv::petMenuPicture(1.0, false); });
UI_PREVIEW("PetMenu/large, moved", [] { return mv::petMenuPicture(1.35, true); });
