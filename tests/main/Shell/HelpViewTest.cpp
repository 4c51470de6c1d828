#include <gtest/gtest.h>

#include "main/Shell/HelpView.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;
namespace b = platform::base;
using mv::HelpView;

namespace {
// A bundle of its own whose folder name needs quoting, with or without a payload holding the kernel and the
// setup script, and with or without a runtime.
struct HelpViewTestBundle {
    std::string root = b::Places::userTemp() + "/help test/Mirravel's Vond.app";
    std::string payload = root + "/Contents/Resources/payload";
    std::string node = root + "/Contents/Helpers/node";
    std::optional<b::Env::Override> env;
    HelpViewTestBundle(bool shipped, bool runtime) {
        b::removeTree(b::Places::userTemp() + "/help test");
        b::makeDirs(root + "/Contents/Resources");
        b::makeDirs(root + "/Contents/Helpers");
        if (runtime) b::writeAtomic(node, "#!/bin/sh\n", 0755);
        std::map<std::string, std::optional<std::string>> vars{{"MIRRAVEL_NODE", std::nullopt},
                                                                {"MIRRAVEL_TK_PKG", std::nullopt}};
        if (shipped) {
            b::makeDirs(payload + "/tovask/src");
            b::writeAtomic(payload + "/tovask/src/cli.mjs", "");
            b::makeDirs(payload + "/mcp/src");
            b::writeAtomic(payload + "/mcp/src/cli.mjs", "");
            vars["MIRRAVEL_TK_PKG"] = payload + "/tovask";
        }
        env.emplace(vars);
        b::Bundle::setMainPath(root);
        mv::KernelPaths::resetForTesting();
    }
    ~HelpViewTestBundle() {
        b::Bundle::setMainPath(std::nullopt);
        env.reset();
        mv::KernelPaths::resetForTesting();
        b::removeTree(b::Places::userTemp() + "/help test");
    }
};
}  // namespace

TEST(HelpView, TheCommandQuotesEachPathAsOneShellWord) {
    EXPECT_EQ(HelpView::shellQuoted("plain"), "'plain'");
    EXPECT_EQ(HelpView::shellQuoted("it's $HOME `x` \"y\" \\z"), "'it'\\''s $HOME `x` \"y\" \\z'");
    HelpViewTestBundle bundle(true, true);
    auto c = HelpView::command();
    EXPECT_EQ(c.runtime, bundle.node);
    EXPECT_EQ(c.script, bundle.payload + "/mcp/src/cli.mjs");
    EXPECT_EQ(HelpView::helpCommand(), HelpView::shellQuoted(bundle.node) + " " +
                                           HelpView::shellQuoted(bundle.payload + "/mcp/src/cli.mjs") + " help");
    EXPECT_NE(HelpView::helpCommand().find("Mirravel'\\''s Vond.app"), std::string::npos);
    EXPECT_TRUE(c.missing().empty());
}

TEST(HelpView, OutsideThePayloadTheFixedPathsAndWithoutARuntimeTheFixedRuntime) {
    {
        HelpViewTestBundle bundle(false, true);
        auto c = HelpView::command();
        EXPECT_EQ(c.runtime, "/Applications/Mirravel Vond.app/Contents/Helpers/node");
        EXPECT_EQ(c.script, "/Applications/Mirravel Vond.app/Contents/Resources/payload/mcp/src/cli.mjs");
    }
    HelpViewTestBundle bundle(true, false);
    auto c = HelpView::command();
    EXPECT_EQ(c.runtime, "/Applications/Mirravel Vond.app/Contents/Helpers/node");
    EXPECT_EQ(c.script, bundle.payload + "/mcp/src/cli.mjs");
    EXPECT_EQ(c.missing(), std::vector<std::string>{c.runtime});
}

TEST(HelpView, CopyCommandReplacesThePasteboardOrSaysWhatIsMissing) {
    platform::appkit::testing::Stage stage;
    mv::UILanguage::Override en(false);
    auto& pb = platform::appkit::Pasteboard::general();
    {
        HelpViewTestBundle bundle(true, true);
        pb.clearContents();
        pb.setString("something else");
        ui::Host host(HelpView{[] {}, false});
        host.layout({480, 560});
        EXPECT_FALSE(host.find(ui::byId("help-command-missing")));
        EXPECT_EQ(host.find(ui::byId("help-command")).text(), HelpView::helpCommand());
        ASSERT_TRUE(host.tap(ui::byId("help-copy-command")));
        EXPECT_EQ(pb.string(), HelpView::helpCommand());
        EXPECT_EQ(pb.items().size(), 1u);
    }
    HelpViewTestBundle bundle(false, false);
    pb.clearContents();
    pb.setString("kept");
    ui::Host host(HelpView{[] {}, false});
    host.layout({480, 560});
    auto missing = host.find(ui::byId("help-command-missing"));
    ASSERT_TRUE(missing);
    EXPECT_NE(missing.text().find("/Applications/Mirravel Vond.app/Contents/Helpers/node"), std::string::npos);
    EXPECT_FALSE(host.find(ui::byId("help-copy-command")).isEnabled());
    host.tap(ui::byId("help-copy-command"));
    EXPECT_EQ(pb.string(), "kept");
    EXPECT_FALSE(HelpView::copyCommand());
}

TEST(HelpView, LanguageKeysAlignmentAndTheTwoFrames) {
    int exports = 0;
    {
        mv::UILanguage::Override zh(true);
        ui::Host host(HelpView{[&] { ++exports; }, false});
        host.layout({480, 560});
        EXPECT_TRUE(host.find(ui::byText("Mirravel Vond 使用说明")));
        EXPECT_TRUE(host.find(ui::byText("⌃⌥⌘F"))) << "key labels stay";
        EXPECT_TRUE(host.find(ui::byText("导出诊断包…")));
        EXPECT_FALSE(host.find(ui::byTextContaining("Using Mirravel")));
        host.tap(ui::byId("help-export-diagnostics"));
        EXPECT_EQ(exports, 1);
    }
    mv::UILanguage::Override en(false);
    ui::Host scrolled(HelpView{[] {}, false});
    scrolled.layout({900, 900});
    EXPECT_EQ(scrolled.root().frame().size(), (ui::Size{480, 560})) << "never more, however large the window";
    // Longer than the window: the indicator says there is more below.
    auto knob = scrolled.root().find(ui::byKind("ScrollView")).scrollIndicator();
    ASSERT_TRUE(knob);
    EXPECT_LT(knob->height, 560 / 2);
    ui::Host whole(HelpView{[] {}, true});
    auto size = whole.layout({0, 0});
    EXPECT_EQ(size.width, 480);
    EXPECT_GT(size.height, 1200);
    // A line without a key starts where the lines with keys start their text.
    auto keyed = whole.find(ui::byText("Pick the nth answer")).frame();
    auto plain = whole.find(ui::byTextContaining("Vond only passes on approvals")).frame();
    EXPECT_EQ(keyed.x, plain.x);
    EXPECT_EQ(keyed.x, 24 + 64 + 10);
    EXPECT_TRUE(whole.find(ui::byText("When something goes wrong")).hasTrait(ui::AccessibilityTrait::isHeader));
}
