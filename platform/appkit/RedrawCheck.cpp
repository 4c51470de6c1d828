// The window's pictures drawn in part against the whole, for every preview (see Testing.hpp).
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Snapshot.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/observe/Published.hpp"
#include "platform/ui/Preview.hpp"

namespace platform::appkit::testing {

namespace {

// The preview with a sheet that can be shown over it.
struct RedrawCheckRoot {
    ui::View content;
    std::shared_ptr<observe::Published<bool>> sheet;
    ui::View body(ui::Context&) const {
        auto shown = sheet;
        const bool on = shown->get();
        return content.sheet(ui::Binding<bool>([on] { return on; }, [shown](bool v) { shown->set(v); }), [] {
            std::vector<ui::View> rows;
            for (int i = 0; i < 30; ++i) rows.push_back(ui::Text("Folder " + std::to_string(i)).frame(ui::Frame().height(22)));
            return ui::VStack(0, {ui::Text("Choose the folders").padding(12),
                                  ui::ScrollView(ui::VStack(ui::HAlign::leading, 0, rows)).frame(ui::Frame().height(120)),
                                  ui::HStack({ui::Spacer(), ui::Button("Done", [] {})}).padding(12)})
                .frame(260, 0);
        });
    }
};

std::string redrawCheckDifference(const WindowPixels& a, const WindowPixels& b) {
    if (a.width != b.width || a.height != b.height) return "the sizes differ";
    size_t count = 0, first = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (a.rgba[i] != b.rgba[i] && count++ == 0) first = i;
    if (!count) return "";
    const size_t pixel = first / 4;
    return std::to_string(count) + " bytes differ, the first at pixel (" + std::to_string(pixel % size_t(a.width)) + ", " +
           std::to_string(pixel / size_t(a.width)) + ")";
}

void redrawCheckLayOver(WindowPixels& picture, const std::map<size_t, std::string>& squares) {
    const detail::Squares grid{picture.width, picture.height};
    for (const auto& [i, px] : squares) {
        const PixelRect r = grid.at(i);
        for (int row = 0; row < r.height; ++row)
            std::copy_n(px.data() + size_t(row) * size_t(r.width) * 4, size_t(r.width) * 4,
                        picture.rgba.data() + (size_t(r.y + row) * size_t(picture.width) + size_t(r.x)) * 4);
    }
}

}  // namespace

std::string partialRedrawDifference(const ui::Preview& preview) {
    auto sheet = std::make_shared<observe::Published<bool>>(false);
    auto hosting = std::make_shared<HostingView>(ui::view(RedrawCheckRoot{preview.make(), sheet}));
    ui::Host& host = hosting->host();
    host.environment(ui::env::language, std::optional<ui::Language>(ui::Language::en));
    // The preview's own size, or its fitting one; a window large enough for a sheet.
    Size fit = host.fittingSize(preview.size.width > 0 ? std::optional<double>(preview.size.width) : std::nullopt);
    double width = preview.size.width > 0 ? preview.size.width : fit.width;
    double height = preview.size.height > 0 ? preview.size.height : fit.height;
    width = std::clamp(std::ceil(width), 300.0, 2400.0);
    height = std::clamp(std::ceil(height), 260.0, 2400.0);
    Window w({0, 0, width, height}, styleMask::borderless);
    w.setContentView(hosting);
    hosting->setFrame({0, 0, width, height});
    host.layout({width, height});
    const double scale = 1;
    WindowPixels picture = detail::drawWindowPixels(w, scale);
    auto before = detail::windowParts(w);

    std::vector<std::pair<std::string, std::function<void()>>> changes;
    if (preview.act) changes.push_back({"its own actions", [&] { preview.act(host); }});
    changes.push_back({"its scroll views turned", [&] {
                           auto scrolls = host.root().findAll(ui::byKind("ScrollView"));
                           for (size_t i = 0; i < scrolls.size() && i < 6; ++i) {
                               const ui::Rect f = scrolls[i].frame();
                               host.scrollWheel({f.midX(), f.midY()}, f.width * 2 / 3, f.height * 2 / 3);
                           }
                       }});
    changes.push_back({"the other language", [&] { host.environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh)); }});
    changes.push_back({"a sheet shown", [&] { sheet->set(true); }});
    changes.push_back({"the sheet's list turned", [&] {
                           for (auto& s : host.presentations())
                               for (auto& list : s.findAll(ui::byKind("ScrollView"))) {
                                   const ui::Rect f = list.frame();
                                   host.scrollWheel({f.midX(), f.midY()}, 0, 200);
                               }
                       }});
    changes.push_back({"the sheet taken away", [&] { sheet->set(false); }});
    for (auto& [name, change] : changes) {
        change();
        host.update();
        host.layout({width, height});
        auto after = detail::windowParts(w);
        std::optional<std::map<size_t, std::string>> squares;
        if (before && after) squares = detail::redrawSquares(w, scale, *before, *after);
        if (squares) redrawCheckLayOver(picture, *squares);
        else picture = detail::drawWindowPixels(w, scale);
        const WindowPixels whole = detail::drawWindowPixels(w, scale);
        if (auto d = redrawCheckDifference(picture, whole); !d.empty())
            return "after " + name + " (drawn " + (squares ? "in part" : "whole") + "): " + d;
        picture = whole;
        before = after;
    }
    return "";
}

}  // namespace platform::appkit::testing
