// desktopd: the stand-in desktop shared by every process of a run or a test.
//   desktopd --world <world.json> [--socket <path>] [--log <events.jsonl>] [--max-unread <bytes>] [--max-held <bytes>]
//            [--screen <file.png>]
// The socket defaults to MIRRAVEL_DESKTOP. --screen keeps a PNG of the screen as a person sees it (every
// window by level, the menu bar), written at most once a second after something on it changed. Once it listens it writes "ready" and a line feed to standard
// output; it ends on SIGTERM or SIGINT. tools/desktopd/default-world.json is a starting world for runs:
// terminals, editors and agent hosts with their windows. The world format is described in World.hpp.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/desktop/Server.hpp"
#include "platform/desktop/draw/ScreenDrawing.hpp"
#include "tools/desktopd/Render.hpp"

namespace b = platform::base;
namespace d = platform::desktop;

int main(int argc, char** argv) {
    std::string worldPath, socketPath = b::Env::get("MIRRAVEL_DESKTOP", ""), logPath, screenPath;
    size_t maxUnread = d::Server::kDefaultMaxPending, maxHeld = d::Server::kDefaultMaxHeld;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 < argc && a == "--world") {
            worldPath = argv[++i];
        } else if (i + 1 < argc && a == "--socket") {
            socketPath = argv[++i];
        } else if (i + 1 < argc && a == "--log") {
            logPath = argv[++i];
        } else if (i + 1 < argc && a == "--screen" && argv[i + 1][0] != '\0') {
            screenPath = argv[++i];
        } else if (i + 1 < argc && a == "--max-unread" && b::parse(argv[i + 1]) && b::strictInt(*b::parse(argv[i + 1])) &&
                   *b::strictInt(*b::parse(argv[i + 1])) > 0) {
            maxUnread = static_cast<size_t>(*b::strictInt(*b::parse(argv[++i])));
        } else if (i + 1 < argc && a == "--max-held" && b::parse(argv[i + 1]) && b::strictInt(*b::parse(argv[i + 1])) &&
                   *b::strictInt(*b::parse(argv[i + 1])) > 0) {
            maxHeld = static_cast<size_t>(*b::strictInt(*b::parse(argv[++i])));
        } else {
            std::fprintf(stderr,
                         "usage: desktopd --world <world.json> [--socket <path>] [--log <events.jsonl>] [--max-unread <bytes>] "
                         "[--max-held <bytes>] [--screen <file.png>]\n");
            return 2;
        }
    }
    if (worldPath.empty() || socketPath.empty()) {
        std::fprintf(stderr, "desktopd: a world file and a socket path are needed\n");
        return 2;
    }
    auto text = b::readFile(worldPath);
    if (!text) {
        std::fprintf(stderr, "desktopd: cannot read %s\n", worldPath.c_str());
        return 1;
    }
    auto json = b::parse(*text);
    if (!json) {
        std::fprintf(stderr, "desktopd: %s is not JSON\n", worldPath.c_str());
        return 1;
    }
    std::string why;
    auto world = d::World::load(*json, &why);
    if (!world) {
        std::fprintf(stderr, "desktopd: %s: %s\n", worldPath.c_str(), why.c_str());
        return 1;
    }
    auto renderer = desktopd::cairoRenderer();
    auto screen = d::draw::renderer();
    renderer.compose = screen.compose;
    renderer.png = screen.png;
    world->setRenderer(renderer);
    d::Server server(std::move(*world), socketPath, logPath);
    server.setMaxPending(maxUnread);
    server.setMaxHeld(maxHeld);
    if (!screenPath.empty()) server.setScreenFile(screenPath);
    if (!server.start(&why)) {
        std::fprintf(stderr, "desktopd: %s\n", why.c_str());
        return 1;
    }
    static const char ready[] = "ready\n";
    [[maybe_unused]] ssize_t n = ::write(1, ready, sizeof(ready) - 1);
    return server.run();
}
