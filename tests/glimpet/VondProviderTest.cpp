// The timeline provider: the sample for placeholders and the gallery, the file for everything else.
#include <gtest/gtest.h>

#include "glimpet/VondProvider.hpp"
#include "glimpet/VondWidget.hpp"
#include "glimpet/VondWidgetView.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace b = platform::base;
namespace loop = platform::loop;
namespace ui = platform::ui;
using mv::VondGlance;
using mv::VondProvider;

namespace {
struct ProviderTestWorld {
    std::string file = *VondGlance::url();
    ProviderTestWorld() { b::removeTree(b::dirName(file)); }
    ~ProviderTestWorld() { b::removeTree(b::dirName(file)); }
    void write(const VondGlance& g) const {
        b::makeDirs(b::dirName(file), 0700);
        ASSERT_TRUE(b::writeAtomic(file, g.encode(), 0600));
    }
};
}  // namespace

TEST(VondProvider, EachOperationsEntryAndTheReloadPolicy) {
    loop::ManualClock clock;
    ProviderTestWorld w;
    VondProvider provider;
    const VondGlance onFile{"present", 5, clock.now() - 30, std::nullopt, std::string("Fix the build")};
    w.write(onFile);
    const auto& sample = VondProvider::sample();
    clock.advance(12);
    const double now = clock.now();

    struct Case {
        const char* name;
        mv::VondEntry entry;
        std::optional<VondGlance> glance;
    } cases[] = {
        {"placeholder", provider.placeholder({}), sample},
        {"placeholder for the gallery", provider.placeholder({ui::WidgetFamily::systemSmall, true}), sample},
        {"snapshot for the gallery", provider.snapshot({ui::WidgetFamily::systemSmall, true}), sample},
        {"snapshot", provider.snapshot({}), onFile},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entry.date, now) << c.name;
        EXPECT_EQ(c.entry.glance, c.glance) << c.name;
    }

    auto timeline = provider.timeline({});
    ASSERT_EQ(timeline.entries.size(), 1u);
    EXPECT_EQ(timeline.entries[0].date, now);
    EXPECT_EQ(timeline.entries[0].glance, onFile);
    EXPECT_EQ(timeline.policy, ui::TimelineReloadPolicy::after(now + 900));

    b::remove(w.file);
    EXPECT_EQ(provider.timeline({}).entries[0].glance, std::nullopt);
    EXPECT_EQ(provider.snapshot({}).glance, std::nullopt);
    EXPECT_EQ(provider.placeholder({}).glance, sample);
}

TEST(VondProvider, TheSampleIsMadeOnceAndAgesLikeAnyGlance) {
    const VondGlance& sample = VondProvider::sample();
    EXPECT_EQ(sample, (VondGlance{"covered", 2, sample.at, VondGlance::Counts{3, 1, 0}, std::nullopt}));
    {
        loop::ManualClock later(sample.at + 899);
        EXPECT_EQ(&VondProvider::sample(), &sample);
        EXPECT_EQ(VondProvider::sample().at, sample.at);
        EXPECT_TRUE(mv::VondWidgetView::look(sample, later.now()).available);
        // The gallery's preview: 2, "Needs you", In progress 3 and "Open Mirravel Vond".
        ui::Host host(mv::VondWidget::content(VondProvider().snapshot({ui::WidgetFamily::systemSmall, true})));
        host.environment(ui::env::language, std::optional<ui::Language>(ui::Language::en));
        host.layout(ui::widgetSize(ui::WidgetFamily::systemSmall));
        EXPECT_EQ(host.texts(), (std::vector<std::string>{"2", "Needs you", "In progress 3", "Open Mirravel Vond"}));
        later.advance(1);
        EXPECT_FALSE(mv::VondWidgetView::look(sample, later.now()).available);
    }
}
