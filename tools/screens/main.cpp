// screens: draws every registered preview in English and Chinese to PNG files.
//   screens [--out DIR] [--only TEXT] [--scale N] [--dark] [--list]
#include "main/Sync/UILanguage.hpp"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

#include "platform/base/Bundle.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace ui = platform::ui;

int main(int argc, char** argv) {
    std::string out = "build/screens", only, bundle = MV_BUNDLE_DIR;
    double scale = 2;
    bool list = false, dark = false;
    std::error_code ec0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "screens: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--out") out = next();
        else if (a == "--only") only = next();
        else if (a == "--scale") scale = std::atof(next().c_str());
        else if (a == "--list") list = true;
        else if (a == "--bundle") bundle = next();
        else if (a == "--dark") dark = true;
        else {
            std::fprintf(stderr, "usage: screens [--out DIR] [--bundle APP] [--only TEXT] [--scale N] [--dark] [--list]\n");
            return 2;
        }
    }
    if (scale <= 0 || scale > 8) scale = 2;
    // Previews open windows and read settings: they get folders of their own, never the person's.
    std::string tree = (std::filesystem::temp_directory_path() / "mv-screens.XXXXXX").string();
    if (!::mkdtemp(tree.data())) {
        std::perror("screens: cannot make a private folder");
        return 1;
    }
    for (auto [variable, folder] : {std::pair{"MIRRAVEL_DEFAULTS_DIR", "defaults"}, std::pair{"MIRRAVEL_SUPPORT_DIR", "support"},
                                    std::pair{"MIRRAVEL_GROUPS_DIR", "groups"}}) {
        std::filesystem::create_directories(tree + "/" + folder, ec0);
        ::setenv(variable, (tree + "/" + folder).c_str(), 1);
    }
    struct RemoveTree {
        std::string path;
        ~RemoveTree() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } removeTree{tree};
    platform::base::Bundle::setMainPath(bundle);
    auto previews = ui::Previews::sorted();
    if (list) {
        for (auto& p : previews) std::printf("%s\t%s\n", p.name.c_str(), p.file.c_str());
        return 0;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    int drawn = 0, failed = 0;
    for (auto& p : previews) {
        if (!only.empty() && p.name.find(only) == std::string::npos) continue;
        for (auto [lang, tag] : {std::pair{ui::Language::en, "en"}, std::pair{ui::Language::zh, "zh"}}) {
            std::string file = out + "/" + ui::previewFileName(p.name) + "." + tag + (dark ? ".dark" : "") + ".png";
            // Words the application builds in its process language follow the picture's language too.
            mv::UILanguage::Override processLanguage(lang == ui::Language::zh);
            if (ui::renderPreview(p, lang, file, scale, dark ? ui::ColorScheme::dark : ui::ColorScheme::light)) ++drawn;
            else {
                ++failed;
                std::fprintf(stderr, "screens: could not draw %s (%s)\n", p.name.c_str(), tag);
            }
        }
    }
    std::printf("screens: %d drawn into %s%s\n", drawn, out.c_str(), failed ? ", some failed" : "");
    for (auto& name : ui::Host::unknownSymbols()) std::printf("screens: no glyph for symbol \"%s\"\n", name.c_str());
    return failed ? 1 : 0;
}
