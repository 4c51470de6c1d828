// desk: a person at the stand-in desktop (MIRRAVEL_DESKTOP), from a terminal.
//   desk windows                     the windows on the screen, front to back
//   desk screen OUT.png              the screen as the desktop draws it
//   desk click X Y [--right]         a click at a point (points, top-left origin, as in the picture)
//   desk click --label TEXT          a click in the middle of the visible element with that accessibility label
//   desk type TEXT                   the text, key by key, to where the keys go
//   desk key KEYS                    one key with modifiers: cmd+return, shift+tab, escape, ctrl+alt+k ...
//   desk drag X1 Y1 X2 Y2            press at the first point, move to the second and let go
//   desk scroll X Y DOWN             the wheel turned at a point by DOWN points (negative: back up)
// Every command goes through the desktop as the person's own input: an active event tap (the screen cover)
// swallows it, as it would a person's. Exit 0 when done, 1 when it was aimed at nothing (no window at the
// point, no such element, nobody takes the keys) or the desktop cannot be reached, 2 for a wrong command line.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/Base64.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/desktop/KeyCodes.hpp"

namespace b = platform::base;
namespace d = platform::desktop;
using b::Json;

namespace {

const char* kUsage =
    "usage: desk windows\n"
    "       desk screen OUT.png\n"
    "       desk click X Y [--right]\n"
    "       desk click --label TEXT\n"
    "       desk type TEXT\n"
    "       desk key KEYS            (cmd+return, shift+tab, escape, ctrl+alt+k ...)\n"
    "       desk drag X1 Y1 X2 Y2\n"
    "       desk scroll X Y DOWN     (points; negative scrolls back up)\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}
int fail(const std::string& why) {
    std::fprintf(stderr, "desk: %s\n", why.c_str());
    return 1;
}

std::optional<double> number(const char* text) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (!end || *end != '\0' || end == text || !std::isfinite(v) || std::abs(v) > 1e6) return std::nullopt;
    return v;
}

std::string pointText(double x, double y) {
    char t[64];
    std::snprintf(t, sizeof t, "%g, %g", x, y);
    return t;
}

// One of the person's events; none (with why) when the desktop refused it.
std::optional<Json> person(d::Desktop& desk, const Json& event, std::string* why) {
    return desk.call("person.input", Json{{"event", event}}, why);
}
Json pointerEvent(int type, double x, double y) {
    return Json{{"type", type}, {"location", Json{{"x", x}, {"y", y}}}, {"button", type == 3 || type == 4 ? 1 : 0}, {"flags", 0}};
}

bool onAScreen(d::Desktop& desk, double x, double y) {
    for (const auto& s : desk.screens())
        if (s.frame.contains(d::Point{x, y})) return true;
    return false;
}

int click(d::Desktop& desk, double x, double y, bool right, const std::string& what) {
    if (!onAScreen(desk, x, y)) return fail(pointText(x, y) + " is on no screen");
    std::string why;
    auto down = person(desk, pointerEvent(right ? 3 : 1, x, y), &why);
    if (!down) return fail(why);
    if (b::boolean(*down, "swallowed") == true) return fail("the click was swallowed (an event tap holds the input: the screen is covered)");
    person(desk, pointerEvent(right ? 4 : 2, x, y), &why);
    if (down->value("window", Json()).is_null()) return fail("nothing at " + pointText(x, y) + " takes a click");
    // "clicked at 70, 110: window 101 of Terminal"; the desktop's own backdrop has no owner.
    const std::string owner = b::str(*down, "owner").value_or("");
    std::printf("clicked %s%sat %s: window %lld%s%s\n", what.c_str(), what.empty() ? "" : " ", pointText(x, y).c_str(),
                static_cast<long long>(b::strictInt(*down, "window").value_or(0)), owner.empty() ? "" : " of ", owner.c_str());
    return 0;
}

// "cmd+shift+k": the key's name and the modifier flags; none when a part is not known.
std::optional<std::pair<std::string, uint64_t>> keysOf(const std::string& keys) {
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        size_t plus = keys.find('+', from);
        parts.push_back(keys.substr(from, plus == std::string::npos ? std::string::npos : plus - from));
        if (plus == std::string::npos) break;
        from = plus + 1;
    }
    if (parts.empty()) return std::nullopt;
    uint64_t flags = 0;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& m = parts[i];
        if (m == "cmd" || m == "command") flags |= 1u << 20;
        else if (m == "shift") flags |= 1u << 17;
        else if (m == "alt" || m == "opt" || m == "option") flags |= 1u << 19;
        else if (m == "ctrl" || m == "control") flags |= 1u << 18;
        else return std::nullopt;
    }
    std::string key = parts.back();
    if (key.size() == 1) key[0] = char(std::tolower(static_cast<unsigned char>(key[0])));
    if (key == "esc") key = "escape";
    if (key == "backspace") key = "delete";
    if (d::keyCodeOf(key) == 0xffff) return std::nullopt;
    return std::make_pair(key, flags);
}

// What a key types: a character, or a space; the named keys (return, tab, escape ...) type nothing by
// themselves, their code says what they are.
std::string textOfKey(const std::string& key, uint64_t flags) {
    if (key == "space") return " ";
    if (key.size() == 1) return (flags & (1u << 17)) ? std::string(1, char(std::toupper(static_cast<unsigned char>(key[0])))) : key;
    return "";
}

int key(d::Desktop& desk, const std::string& name, uint64_t flags, const std::string& text) {
    Json e = Json{{"type", 10}, {"key", name}, {"keyCode", d::keyCodeOf(name)}, {"flags", flags}, {"keyDown", true}};
    if (!text.empty()) e["unicode"] = text;
    std::string why;
    auto r = person(desk, e, &why);
    if (!r) return fail(why);
    if (b::boolean(*r, "swallowed") == true) return fail("the key was swallowed (an event tap holds the input: the screen is covered)");
    if (r->value("to", Json()).is_null()) return fail("no application takes the keys");
    Json up = e;
    up["type"] = 11;
    up["keyDown"] = false;
    person(desk, up, &why);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string& cmd = args[0];
    auto path = b::Env::nonEmpty("MIRRAVEL_DESKTOP");
    auto known = [&](size_t n) { return args.size() == n; };
    if (!((cmd == "windows" && known(1)) || (cmd == "screen" && known(2)) || (cmd == "type" && known(2)) ||
          (cmd == "key" && known(2)) || (cmd == "drag" && known(5)) || (cmd == "scroll" && known(4)) ||
          (cmd == "click" && (known(3) || (known(4) && args[3] == "--right")))))
        return usage();
    if (!path) return fail("MIRRAVEL_DESKTOP names no desktop");
    auto desk = d::connectDesktop(*path);
    try {
        if (cmd == "windows") {
            auto list = desk->windowList(d::WindowListOptions{});
            if (!list) return fail("the desktop does not give its window list");
            for (const auto& w : *list) {
                std::string frame = w.bounds ? pointText(w.bounds->x, w.bounds->y) + "  " + pointText(w.bounds->width, w.bounds->height)
                                             : "-";
                std::printf("%-6u %-22s pid %-7d level %-11lld %-26s %s\n", w.number, w.ownerName.c_str(), w.ownerPid,
                            static_cast<long long>(w.layer.value_or(0)), frame.c_str(), w.name.value_or("").c_str());
            }
            return 0;
        }
        if (cmd == "screen") {
            const std::string& out = args[1];
            auto there = b::lstat(out);
            if (there.exists && !there.isRegular) return fail(out + " is not a regular file");
            std::string why;
            auto r = desk->call("screen.picture", Json{{"scale", 1}}, &why);
            auto text = r ? b::str(*r, "png") : std::nullopt;
            auto png = text ? b::base64Decode(*text) : std::nullopt;
            if (!png) return fail(why.empty() ? "the desktop sent no picture" : why);
            b::Error error;
            if (!b::writeAtomic(out, *png, 0644, &error)) return fail("cannot write " + out + ": " + error.description);
            std::printf("wrote %s\n", out.c_str());
            return 0;
        }
        if (cmd == "click" && args[1] == "--label") {
            std::string why;
            auto found = desk->call("person.find", Json{{"label", args[2]}}, &why);
            if (!found) return fail(why);
            if (found->is_null()) return fail("no visible element is labelled \"" + args[2] + "\"");
            return click(*desk, b::number(*found, "x").value_or(0), b::number(*found, "y").value_or(0), false,
                         "\"" + args[2] + "\"");
        }
        if (cmd == "click") {
            auto x = number(args[1].c_str()), y = number(args[2].c_str());
            if (!x || !y) return usage();
            return click(*desk, *x, *y, known(4), "");
        }
        if (cmd == "key") {
            auto keys = keysOf(args[1]);
            if (!keys) {
                std::fprintf(stderr, "desk: %s is not a key\n", args[1].c_str());
                return usage();
            }
            return key(*desk, keys->first, keys->second, textOfKey(keys->first, keys->second));
        }
        if (cmd == "type") {
            if (args[1].empty()) return fail("nothing to type");
            for (const auto& g : b::Text::graphemes(args[1])) {
                std::string name = g, lower = g;
                uint64_t flags = 0;
                if (g.size() == 1 && std::isupper(static_cast<unsigned char>(g[0]))) {
                    lower[0] = char(std::tolower(static_cast<unsigned char>(g[0])));
                    flags = 1u << 17;
                }
                name = g == " " ? "space" : g == "\n" ? "return" : lower;
                if (d::keyCodeOf(name) == 0xffff) name.clear();   // typed as its text alone
                if (int rc = key(*desk, name, flags, g == "\n" ? "" : g)) return rc;
            }
            return 0;
        }
        if (cmd == "scroll") {
            auto x = number(args[1].c_str()), y = number(args[2].c_str()), down = number(args[3].c_str());
            if (!x || !y || !down) return usage();
            if (!onAScreen(*desk, *x, *y)) return fail(pointText(*x, *y) + " is on no screen");
            // As the system gives a wheel: positive toward the content's start, in points, and in whole lines
            // for those that read only those.
            Json e = pointerEvent(22, *x, *y);
            e["pointDelta1"] = -*down;
            e["wheel1"] = int(std::lround(-*down / 16));
            std::string why;
            auto r = person(*desk, e, &why);
            if (!r) return fail(why);
            if (b::boolean(*r, "swallowed") == true) return fail("the wheel was swallowed (an event tap holds the input: the screen is covered)");
            if (r->value("window", Json()).is_null()) return fail("nothing at " + pointText(*x, *y) + " takes the wheel");
            std::printf("scrolled %g at %s: window %lld\n", *down, pointText(*x, *y).c_str(),
                        static_cast<long long>(b::strictInt(*r, "window").value_or(0)));
            return 0;
        }
        if (cmd == "drag") {
            double p[4];
            for (int i = 0; i < 4; ++i) {
                auto v = number(args[size_t(i) + 1].c_str());
                if (!v) return usage();
                p[i] = *v;
            }
            if (!onAScreen(*desk, p[0], p[1])) return fail(pointText(p[0], p[1]) + " is on no screen");
            std::string why;
            auto down = person(*desk, pointerEvent(1, p[0], p[1]), &why);
            if (!down) return fail(why);
            if (b::boolean(*down, "swallowed") == true) return fail("the drag was swallowed (an event tap holds the input)");
            const int steps = 8;
            for (int i = 1; i <= steps; ++i)
                person(*desk, pointerEvent(6, p[0] + (p[2] - p[0]) * i / steps, p[1] + (p[3] - p[1]) * i / steps), &why);
            person(*desk, pointerEvent(2, p[2], p[3]), &why);
            if (down->value("window", Json()).is_null()) return fail("nothing at " + pointText(p[0], p[1]) + " takes a drag");
            std::printf("dragged from %s to %s\n", pointText(p[0], p[1]).c_str(), pointText(p[2], p[3]).c_str());
            return 0;
        }
    } catch (const d::DesktopUnavailable& e) {
        return fail(e.what());
    }
    return usage();
}
