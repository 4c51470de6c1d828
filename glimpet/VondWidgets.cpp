#include "glimpet/VondWidgets.hpp"

#include <cstdio>
#include <optional>

#include "glimpet/VondProvider.hpp"
#include "glimpet/WidgetHost.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/RunLoop.hpp"

namespace mv {

namespace b = platform::base;
namespace ui = platform::ui;

namespace {

int usage() {
    std::fputs("usage: glimpet [--out FILE.png]\n"
               "       glimpet --once FILE.png | --placeholder FILE.png | --snapshot FILE.png | --gallery FILE.png\n",
               stderr);
    return 2;
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::string VondWidgets::defaultOut() { return b::joinPath(b::Places::cacheHome(), "mirravel/widget/vond.png"); }

int VondWidgets::main(const std::vector<std::string>& args) {
    std::optional<std::string> out;
    std::string mode;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool drawing = a == "--once" || a == "--placeholder" || a == "--snapshot" || a == "--gallery";
        if ((a != "--out" && !drawing) || i + 1 >= args.size() || args[i + 1].empty() || out) return usage();
        out = args[++i];
        if (drawing) mode = a;
    }
    std::string path = out.value_or(defaultOut());
    if (!out) b::makeDirs(b::dirName(path), 0700);

    VondProvider provider;
    ui::TimelineProviderContext context;
    std::optional<VondEntry> entry;
    if (mode == "--once") entry = provider.timeline(context).entries.front();
    else if (mode == "--placeholder") entry = provider.placeholder(context);
    else if (mode == "--snapshot") entry = provider.snapshot(context);
    else if (mode == "--gallery") entry = provider.snapshot({context.family, true});
    if (entry) {
        std::string summary;
        bool ok = WidgetHost::draw(*entry, path, &summary);
        say((ok ? "drew " : "could not draw ") + path + " " + summary);
        return ok ? 0 : 1;
    }

    auto url = VondGlance::url();
    WidgetHost host({path, url ? std::optional<std::string>(b::dirName(*url)) : std::nullopt, say});
    if (!host.start()) return 1;
    platform::loop::RunLoop::main().run();
    return 0;
}

}  // namespace mv
