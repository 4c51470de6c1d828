#include "platform/base/Bundle.hpp"

#include <gtest/gtest.h>

#include "platform/base/Json.hpp"
#include "tests/platform/base/TempDir.hpp"

using namespace platform::base;
using testsupport::TempDir;

namespace {
const char* kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>app.test.fake</string>
	<key>CFBundleVersion</key>
	<integer>42</integer>
	<key>LSUIElement</key>
	<true/>
	<key>MVList</key>
	<array><string>a</string><real>1.5</real></array>
	<key>MVNested</key>
	<dict><key>k</key><string>v &amp; w</string></dict>
</dict>
</plist>)";

struct FakeBundle {
    TempDir dir;
    std::string path = dir / "Fake.app";
    FakeBundle(bool resources = true) {
        makeDirs(path + "/Contents/MacOS");
        writeAtomic(path + "/Contents/Info.plist", kInfo);
        if (resources) {
            makeDirs(path + "/Contents/Resources/zh-Hans.lproj");
            writeAtomic(path + "/Contents/Resources/symbol.svg", "<svg/>");
            writeAtomic(path + "/Contents/Resources/zh-Hans.lproj/AppIntents.strings",
                        "/* comment */\n\"Mode\" = \"模式\";\n\"Quote\" = \"a \\\"b\\\"\\n\";\n");
        }
        Bundle::setMainPath(path);
    }
    ~FakeBundle() { Bundle::setMainPath(std::nullopt); }
};
}  // namespace

TEST(Bundle, MainFromAFakeTree) {
    FakeBundle fake;
    auto b = Bundle::main();
    EXPECT_EQ(b.bundlePath(), fake.path);
    EXPECT_EQ(b.identifier(), "app.test.fake");
    EXPECT_EQ(b.resourcesPath(), fake.path + "/Contents/Resources");
    EXPECT_EQ(b.pathForResource("symbol", "svg"), fake.path + "/Contents/Resources/symbol.svg");
    EXPECT_EQ(b.pathForResource("missing", "svg"), std::nullopt);
    EXPECT_EQ(b.pathForResource("../Info", "plist"), std::nullopt);
    EXPECT_EQ(b.helperPath("node"), fake.path + "/Contents/Helpers/node");
}

TEST(Bundle, InfoKeysKeepTheirKinds) {
    FakeBundle fake;
    auto b = Bundle::main();
    EXPECT_EQ(b.infoString("CFBundleVersion"), std::nullopt);  // an integer is not text
    EXPECT_EQ(b.infoValue("CFBundleVersion"), Json(42));
    EXPECT_EQ(b.infoValue("LSUIElement"), Json(true));
    EXPECT_EQ(dump(*b.infoValue("MVList")), R"(["a",1.5])");
    EXPECT_EQ(str(*b.infoValue("MVNested"), "k"), "v & w");
    EXPECT_EQ(b.infoString("Missing"), std::nullopt);
}

TEST(Bundle, NoResourcesAndNoInfo) {
    FakeBundle fake(false);
    EXPECT_EQ(Bundle::main().resourcesPath(), std::nullopt);
    TempDir empty;
    auto other = Bundle::atPath(empty.path);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->identifier(), "app.mirravel.mac");
    EXPECT_TRUE(other->infoDictionary().empty());
    EXPECT_FALSE(Bundle::atPath(empty / "nope"));
}

TEST(Bundle, LocalizedStrings) {
    FakeBundle fake;
    auto b = Bundle::main();
    EXPECT_EQ(b.localizedString("Mode", "AppIntents", {"zh-Hans"}), "模式");
    EXPECT_EQ(b.localizedString("Quote", "AppIntents", {"zh-Hans"}), "a \"b\"\n");
    EXPECT_EQ(b.localizedString("Mode", "AppIntents", {"fr"}, "Mode"), "Mode");
    EXPECT_EQ(b.localizedString("Other", "AppIntents", {"zh-Hans"}), "Other");
}

TEST(Bundle, TheBuiltBundle) {
    auto b = Bundle::atPath(MV_BUNDLE_DIR);
    if (!b || b->infoDictionary().empty()) GTEST_SKIP() << "bundle not assembled";
    EXPECT_EQ(b->identifier(), "app.mirravel.mac");
    EXPECT_EQ(b->infoString("MVGlanceGroup"), "QZ7M3KX2VB.app.mirravel.vond");
}

TEST(Bundle, ResourceLookupsFollowTheMainBundle) {
    FakeBundle first;
    TempDir other;
    std::string second = other / "Second.app";
    makeDirs(second + "/Contents/Resources");
    writeAtomic(second + "/Contents/Resources/only-second.png", "x");

    auto a = Bundle::main();
    EXPECT_EQ(a.pathForResource("symbol", "svg"), first.path + "/Contents/Resources/symbol.svg");
    EXPECT_EQ(a.pathForResource("only-second", "png"), std::nullopt);
    EXPECT_EQ(Bundle::main().pathForResource("symbol", "svg"), first.path + "/Contents/Resources/symbol.svg");

    // Another tree: its own files, none of the first one's.
    Bundle::setMainPath(second);
    EXPECT_EQ(Bundle::main().pathForResource("only-second", "png"), second + "/Contents/Resources/only-second.png");
    EXPECT_EQ(Bundle::main().pathForResource("symbol", "svg"), std::nullopt);

    // The same tree set again, after a file arrived and one went: looked up afresh.
    Bundle::setMainPath(first.path);
    EXPECT_EQ(Bundle::main().pathForResource("only-second", "png"), std::nullopt);
    writeAtomic(first.path + "/Contents/Resources/only-second.png", "x");
    remove(first.path + "/Contents/Resources/symbol.svg");
    Bundle::setMainPath(first.path);
    EXPECT_EQ(Bundle::main().pathForResource("only-second", "png"), first.path + "/Contents/Resources/only-second.png");
    EXPECT_EQ(Bundle::main().pathForResource("symbol", "svg"), std::nullopt);
    EXPECT_EQ(Bundle::main().pathForResource("sub/x", "png"), std::nullopt);

    // A tree without resources after one with them.
    FakeBundle bare(false);
    EXPECT_EQ(Bundle::main().resourcesPath(), std::nullopt);
    EXPECT_EQ(Bundle::main().pathForResource("symbol", "svg"), std::nullopt);
}
