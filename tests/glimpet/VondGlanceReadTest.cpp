// What the widget makes of the glance file it finds in the group container, well-formed or not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "glimpet/VondWidgetView.hpp"
#include "main/Records/VondGlance.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"

namespace b = platform::base;
namespace loop = platform::loop;
using mv::VondGlance;

namespace {

struct GlanceReadTestWorld {
    loop::ManualClock clock;
    std::string file = *VondGlance::url();
    std::string container = b::dirName(file);
    std::string outside = b::Places::userTemp() + "/glance-outside";
    GlanceReadTestWorld() {
        b::removeTree(container);
        b::removeTree(outside);
        b::makeDirs(container, 0700);
        b::makeDirs(outside, 0700);
    }
    ~GlanceReadTestWorld() {
        b::removeTree(container);
        b::removeTree(outside);
    }
    // "at" as the file counts it: seconds since 2001.
    std::string at(double age = 10) const { return std::to_string(clock.now() - age - VondGlance::referenceDate); }
};

}  // namespace

TEST(VondGlanceRead, EachFileGivesTheGlanceOrNone) {
    struct Case {
        const char* name;
        std::function<void(GlanceReadTestWorld&)> make;
        bool decodes;
        std::function<void(const VondGlance&)> check = {};
    };
    auto write = [](std::string text) {
        return [text](GlanceReadTestWorld& w) {
            std::string t = text;
            for (size_t p; (p = t.find("$AT")) != std::string::npos;) t.replace(p, 3, w.at());
            ASSERT_TRUE(b::writeAtomic(w.file, t, 0600));
        };
    };
    const std::string whole =
        R"({"vond":"present","needs":4,"at":$AT,"counts":{"in_progress":3,"done_today":1,"needs_attention":0},"askTitle":"Ship it"})";
    const Case cases[] = {
        {"minimal", write(R"({"vond":"present","at":$AT})"), true,
         [](const VondGlance& g) {
             EXPECT_EQ(g.vond, "present");
             EXPECT_FALSE(g.needs);
             EXPECT_FALSE(g.counts);
             EXPECT_FALSE(g.askTitle);
         }},
        {"whole", write(whole), true,
         [](const VondGlance& g) {
             EXPECT_EQ(g.needs, 4);
             EXPECT_EQ(g.counts, (VondGlance::Counts{3, 1, 0}));
             EXPECT_EQ(g.askTitle, "Ship it");
         }},
        {"other keys are ignored", write(R"({"vond":"off","at":$AT,"Needs":9,"extra":[1,{"a":null}]})"), true,
         [](const VondGlance& g) { EXPECT_FALSE(g.needs); }},
        // A whole number written with a point is still that number; only a real fraction fails.
        {"an integer written as 3.0", write(R"({"vond":"present","needs":3.0,"at":$AT})"), true,
         [](const VondGlance& g) { EXPECT_EQ(g.needs, 3); }},
        {"null optional values count as absent",
         write(R"({"vond":"present","needs":null,"counts":null,"askTitle":null,"at":$AT})"), true,
         [](const VondGlance& g) { EXPECT_FALSE(g.needs || g.counts || g.askTitle); }},
        {"an empty title stays", write(R"({"vond":"present","at":$AT,"askTitle":""})"), true,
         [](const VondGlance& g) { EXPECT_EQ(g.askTitle, ""); }},

        // A count past an int saturates: still the glance, not "Status unavailable".
        {"needs of 2^31", write(R"({"vond":"present","needs":2147483648,"at":$AT})"), true,
         [](const VondGlance& g) { EXPECT_EQ(g.needs, INT32_MAX); }},
        {"counts far past an int",
         write(R"({"vond":"present","at":$AT,"counts":{"in_progress":9000000000000,"done_today":-9000000000000,"needs_attention":0}})"),
         true, [](const VondGlance& g) { EXPECT_EQ(g.counts, (VondGlance::Counts{INT32_MAX, INT32_MIN, 0})); }},

        {"missing", [](GlanceReadTestWorld&) {}, false},
        {"empty", write(""), false},
        {"truncated", write(whole.substr(0, whole.size() / 2)), false},
        {"an array", write("[]"), false},
        {"vond missing", write(R"({"at":$AT,"needs":1})"), false},
        {"at missing", write(R"({"vond":"present","needs":1})"), false},
        {"vond a number", write(R"({"vond":1,"at":$AT})"), false},
        {"vond null", write(R"({"vond":null,"at":$AT})"), false},
        {"at a date text", write(R"({"vond":"present","at":"2026-12-16T07:00:00Z"})"), false},
        {"at a boolean", write(R"({"vond":"present","at":true})"), false},
        {"needs a fraction", write(R"({"vond":"present","needs":1.5,"at":$AT})"), false},
        {"needs a text", write(R"({"vond":"present","needs":"4","at":$AT})"), false},
        {"needs a boolean", write(R"({"vond":"present","needs":true,"at":$AT})"), false},
        {"counts lack needs_attention", write(R"({"vond":"present","at":$AT,"counts":{"in_progress":3,"done_today":1}})"), false},
        {"counts with a fraction",
         write(R"({"vond":"present","at":$AT,"counts":{"in_progress":2.5,"done_today":1,"needs_attention":0}})"), false},
        {"counts a number", write(R"({"vond":"present","at":$AT,"counts":3})"), false},
        {"askTitle a number", write(R"({"vond":"present","at":$AT,"askTitle":7})"), false},
        {"a text that is not UTF-8", write("{\"vond\":\"pr\xff\xfe\",\"at\":$AT}"), false},
        {"nested 200 000 deep", write(std::string(200000, '[') + std::string(200000, ']')), false},
        {"10 MB",
         [](GlanceReadTestWorld& w) {
             std::string big = R"({"vond":"present","needs":1,"at":)" + w.at() + R"(,"askTitle":")" +
                               std::string(10 << 20, 'x') + "\"}";
             ASSERT_TRUE(b::writeAtomic(w.file, big, 0600));
         },
         false},
        {"a FIFO", [](GlanceReadTestWorld& w) { ASSERT_EQ(::mkfifo(w.file.c_str(), 0600), 0); }, false},
        {"a folder", [](GlanceReadTestWorld& w) { ASSERT_TRUE(b::makeDirs(w.file, 0700)); }, false},
        {"a link to a glance outside the container",
         [](GlanceReadTestWorld& w) {
             std::string target = w.outside + "/glance.json";
             ASSERT_TRUE(b::writeAtomic(target, R"({"vond":"present","needs":1,"at":)" + w.at() + "}", 0600));
             ASSERT_EQ(::symlink(target.c_str(), w.file.c_str()), 0);
         },
         false},
        {"a link to a device", [](GlanceReadTestWorld& w) { ASSERT_EQ(::symlink("/dev/zero", w.file.c_str()), 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlanceReadTestWorld w;
        c.make(w);
        auto started = std::chrono::steady_clock::now();
        auto g = VondGlance::read();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        ASSERT_EQ(bool(g), c.decodes);
        if (g && c.check) c.check(*g);
        // Whatever stood there, the widget shows the unavailable view for a file that gave no glance.
        if (!g) EXPECT_EQ(mv::VondWidgetView::look(g, w.clock.now()), mv::VondWidgetView::Look{});
    }
}
