#pragma once
// Previews: named samples registered next to each view, drawn in both languages by `screens` and by tests.
//
//   UI_PREVIEW("QuestionCard/two items", [] { return ui::view(QuestionCard{sample()}); });
//   UI_PREVIEW("Chip/wide", ui::Size{420, 0}, [] { ... });      // width 420, height = the view's own
//   UI_PREVIEW("Fold/opened", ui::Size{320, 0}, [] { ... },
//              [](ui::Host& h) { h.tap(ui::byId("more")); });    // acted on as a person would, then drawn
// Previews live in static libraries: a program that wants them all must keep every object file
// (screens links with --whole-archive), or call a registration function of the library.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/View.hpp"

namespace platform::ui {

class Host;

struct Preview {
    std::string name;
    Size size;                       // 0 height (or width) = the view's own size at the given width
    std::function<View()> make;
    std::string file;
    std::function<void(Host&)> act;  // run on the laid-out host before drawing (taps, typing), if any
};

class Previews {
public:
    static std::vector<Preview>& all();   // in registration order; sorted by name when listed
    static std::vector<Preview> sorted();
    static const Preview* find(const std::string& name);
};

bool registerPreview(const std::string& name, std::function<View()> make, const char* file = "");
bool registerPreview(const std::string& name, Size size, std::function<View()> make, const char* file = "");
bool registerPreview(const std::string& name, Size size, std::function<View()> make, std::function<void(Host&)> act,
                     const char* file = "");

// The view layer's own previews (calling it keeps their file in a program that links the layer).
int layerSampleCount();

// A file-system-safe name of a preview ("QuestionCard/two items" -> "QuestionCard_two-items").
std::string previewFileName(const std::string& name);

// Draws one preview to a PNG (scale 2 by default) in a language; false when drawing failed.
bool renderPreview(const Preview& p, Language language, const std::string& pngPath, double scale = 2,
                   ColorScheme scheme = ColorScheme::light);

}  // namespace platform::ui

#define UI_PREVIEW_CAT2(a, b) a##b
#define UI_PREVIEW_CAT(a, b) UI_PREVIEW_CAT2(a, b)
#define UI_PREVIEW(...)                                                                              \
    [[maybe_unused]] static const bool UI_PREVIEW_CAT(mvPreviewRegistered_, __COUNTER__) =              \
        ::platform::ui::registerPreview(__VA_ARGS__, __FILE__)
