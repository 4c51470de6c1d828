#include <fcntl.h>
#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

#include "main/Records/HostLanguage.hpp"
#include "main/Hosts/HostSection.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Locale.hpp"
#include "tests/main/Hosts/HostViewTestKit.hpp"

namespace mv {
namespace {

// The most of one file that is looked at.
constexpr size_t kEightMiB = size_t(8) << 20;

namespace ui = platform::ui;
namespace pb = platform::base;

class HostLanguageTest : public hostviews::HostViewWorld {
protected:
    HostLanguageTest() {
        for (auto& [agent, bundle] : HostLanguage::bundles()) platform::appkit::Workspace::shared().installApplication(bundle, "/Applications/" + agent + ".app");
    }
    ~HostLanguageTest() override {
        for (auto& [agent, bundle] : HostLanguage::bundles()) platform::appkit::Workspace::shared().uninstallApplication(bundle);
    }
    std::string home(const std::string& rest) const { return pb::Places::home() + rest; }
    void write(const std::string& path, const std::string& bytes) {
        pb::makeDirs(pb::dirName(path));
        ASSERT_TRUE(pb::writeAtomic(path, bytes));
    }
    std::string leveldb() const { return home("/Library/Application Support/Claude/Local Storage/leveldb"); }
    static std::string entry(const std::string& tag) { return std::string("_file://\x00\x01locale\x05\x00\x01", 19) + tag + "\x00"; }
    pb::Locale::Override system{{"fr-FR"}};
};

TEST_F(HostLanguageTest, ClaudeTakesTheFirstNonEnglishCandidateAndTheLastStorageEntry) {
    write(leveldb() + "/000003.log", "x" + entry("de-DE"));
    write(leveldb() + "/000005.ldb", entry("en-US") + "junk" + entry("en-GB"));
    EXPECT_EQ(HostLanguage::webLocale(leveldb()), "de-DE");   // .log files count after .ldb files
    write(home("/Library/Application Support/Claude/config.json"), R"({"locale": "ja-JP"})");
    pb::remove(leveldb() + "/000003.log");
    EXPECT_EQ(HostLanguage::read("claude"), (HostLanguage{std::string("ja-JP"), HostLanguage::Source::app}));
    write(home("/Library/Application Support/Claude/config.json"), R"({"locale": "en-AU"})");
    EXPECT_EQ(HostLanguage::read("claude"), (HostLanguage{std::string("en-GB"), HostLanguage::Source::app}));

    pb::removeTree(home("/Library/Application Support/Claude"));
    EXPECT_EQ(HostLanguage::read("claude"), (HostLanguage{std::string("fr-FR"), HostLanguage::Source::system}));
    pb::Defaults("com.anthropic.claudefordesktop").setArray("AppleLanguages", hostviews::Json::array({"en-GB", "fr"}));
    EXPECT_EQ(HostLanguage::read("claude"), (HostLanguage{std::string("en-GB"), HostLanguage::Source::system}));
    pb::Defaults("com.anthropic.claudefordesktop").removeAll();
}

TEST_F(HostLanguageTest, CodexHomeAndCursorsCommentedArgv) {
    write(home("/.codex/tovask/config.json"), R"({"locale": "ko"})");
    EXPECT_EQ(HostLanguage::read("codex")->code, "ko");
    write(home("/elsewhere/tovask/config.json"), R"({"locale": "it"})");
    {
        pb::Env::Override codexHome("CODEX_HOME", home("/elsewhere"));
        EXPECT_EQ(HostLanguage::read("codex"), (HostLanguage{std::string("it"), HostLanguage::Source::app}));
    }
    for (auto bad : {R"({"locale": ""})", R"({"locale": 3})", R"(["locale"])", "{not json"}) {
        write(home("/.codex/tovask/config.json"), bad);
        EXPECT_EQ(HostLanguage::read("codex"), (HostLanguage{std::string("fr-FR"), HostLanguage::Source::system})) << bad;
    }

    write(home("/.cursor/argv.json"), "{\n  // \"locale\": \"ja\"\n  \"enable-crash-reporter\": true\n}\n");
    EXPECT_EQ(HostLanguage::argvLocale(home("/.cursor/argv.json")), std::nullopt);
    write(home("/.cursor/argv.json"), "{\n  \"locale\" :  \"zh-cn\"\n}");
    EXPECT_EQ(HostLanguage::read("cursor"), (HostLanguage{std::string("zh-cn"), HostLanguage::Source::app}));
}

TEST_F(HostLanguageTest, CursorShowsAnotherLanguageOnlyWithItsPack) {
    pb::remove(home("/.cursor/argv.json"));
    pb::Locale::Override japanese{{"ja"}};
    EXPECT_EQ(HostLanguage::read("cursor"), (HostLanguage{std::string("en"), HostLanguage::Source::system}));
    pb::makeDirs(home("/.cursor/extensions/ms-ceintl.vscode-language-pack-ja-1.90.0"));
    EXPECT_EQ(HostLanguage::read("cursor"), (HostLanguage{std::string("ja"), HostLanguage::Source::system}));
    for (auto [code, pack] : std::vector<std::pair<std::string, std::string>>{
             {"zh_TW", "zh-hant"}, {"zh-HK", "zh-hant"}, {"zh-CN", "zh-hans"}, {"pt-BR", "pt-br"}, {"ja-JP", "ja"}, {"de", "de"}})
        EXPECT_EQ(HostLanguage::packID(code), pack) << code;
    EXPECT_TRUE(HostLanguage::isEnglish("EN-gb"));
    EXPECT_FALSE(HostLanguage::isEnglish("fr-en"));
}

TEST_F(HostLanguageTest, NothingInstalledNothingToShow) {
    platform::appkit::Workspace::shared().uninstallApplication(HostLanguage::bundles().at("codex"));
    EXPECT_EQ(HostLanguage::read("codex"), std::nullopt);
    EXPECT_EQ(HostLanguage::read("gemini"), std::nullopt);
    pb::Locale::Override none{std::vector<std::string>{}};
    EXPECT_EQ(HostLanguage::read("cursor"), (HostLanguage{std::nullopt, HostLanguage::Source::system}));
}

TEST_F(HostLanguageTest, OddStorageIsNoValueNeverAHang) {
    // The storage folder is a 2 GB file; then a symbolic link loop; then it holds a FIFO and a huge sparse file.
    pb::makeDirs(pb::dirName(leveldb()));
    {
        int fd = ::open(leveldb().c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
        ::close(fd);
    }
    EXPECT_EQ(HostLanguage::webLocale(leveldb()), std::nullopt);
    pb::remove(leveldb());
    ASSERT_EQ(::symlink((leveldb() + "-b").c_str(), leveldb().c_str()), 0);
    ASSERT_EQ(::symlink(leveldb().c_str(), (leveldb() + "-b").c_str()), 0);
    EXPECT_EQ(HostLanguage::webLocale(leveldb()), std::nullopt);
    EXPECT_EQ(HostLanguage::read("claude")->source, HostLanguage::Source::system);
    pb::remove(leveldb());
    pb::remove(leveldb() + "-b");
    pb::makeDirs(leveldb());
    ASSERT_EQ(::mkfifo((leveldb() + "/000001.ldb").c_str(), 0600), 0);
    {
        const std::string big = leveldb() + "/000002.ldb";
        int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
        const std::string e = entry("sv-SE");
        ASSERT_EQ(::pwrite(fd, e.data(), e.size(), 1000), ssize_t(e.size()));
        ASSERT_EQ(::pwrite(fd, entry("nl").data(), entry("nl").size(), off_t(kEightMiB) + 10), ssize_t(entry("nl").size()));
        ::close(fd);
    }
    EXPECT_EQ(HostLanguage::webLocale(leveldb()), "sv-SE");   // what lies past the read limit is never looked at
    write(home("/.codex/tovask/config.json"), std::string(kEightMiB + 10, ' ') + R"({"locale": "ko"})");
    EXPECT_EQ(HostLanguage::jsonString(home("/.codex/tovask/config.json")), std::nullopt);
}

TEST_F(HostLanguageTest, TheRowReadsOnceOffTheMainThreadAndAgainOnRequest) {
    HooksModel hooks;
    hooks.fixed = true;
    HostToolsModel tools("codex");
    write(home("/.codex/tovask/config.json"), R"({"locale": "ko-KR"})");
    std::atomic<int> reads{0}, onMain{0};
    HostLanguage::setBeforeReadForTesting([&] {
        ++reads;
        if (platform::loop::RunLoop::main().isMainThread()) ++onMain;
    });
    struct Unhook {
        ~Unhook() { HostLanguage::setBeforeReadForTesting({}); }
    } unhook;
    auto h = host(HostSection{&hooks, &tools, true, "codex", std::nullopt, SyncSnapshot{}});
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] {
        h->update();
        return bool(h->find(ui::byId("language-row")));
    }, 30));
    EXPECT_EQ(h->find(ui::byId("language-value")).text(), "Showing Korean (South Korea)");
    EXPECT_EQ(hostviews::toneOf(*h, "language-value"), "attention");
    EXPECT_THAT(h->find(ui::byId("language-row")).text(), ::testing::HasSubstr("rely on the English interface. In the ChatGPT app's settings"));

    write(home("/.codex/tovask/config.json"), R"({"locale": "en-US"})");
    h->update();
    platform::loop::RunLoop::main().runOnce(0.2);
    h->update();
    EXPECT_EQ(h->find(ui::byId("language-value")).text(), "Showing Korean (South Korea)");
    ASSERT_TRUE(h->tap(ui::byId("language-again")));
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] {
        h->update();
        return h->find(ui::byId("language-value")).text() == "English";
    }, 30));
    EXPECT_FALSE(h->find(ui::byId("language-again")));
    EXPECT_FALSE(h->find(ui::byId("language-row")).find(ui::byTextContaining("inferred")));
    EXPECT_EQ(reads.load(), 2) << "once when shown, once on request";
    EXPECT_EQ(onMain.load(), 0) << "never on the main thread";
}

TEST_F(HostLanguageTest, LanguageRowWording) {
    struct Case {
        HostLanguage language;
        std::string agent, value;
        std::optional<std::string> detailStart;
        bool again;
    } cases[] = {
        {{std::string("en-US"), HostLanguage::Source::app}, "claude", "English", std::nullopt, false},
        {{std::string("en"), HostLanguage::Source::system}, "cursor", "English", "No language of its own set; inferred from macOS.", false},
        {{std::nullopt, HostLanguage::Source::system}, "codex", "Couldn't tell", "Recorded once ChatGPT has been opened. Make sure it's English: In the ChatGPT", true},
        {{std::nullopt, HostLanguage::Source::system}, "cursor", "Couldn't tell", "Recorded once Cursor has been opened.", true},
        {{std::string("ja"), HostLanguage::Source::system}, "cursor", "Showing Japanese",
         "Sending, new sessions and forks from your phone rely on the English interface. In Cursor, press", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.agent + " " + c.value);
        WordingLanguage en(false);
        auto h = host(HostSection::languageRow(c.language, c.agent, [] {}));
        EXPECT_EQ(h->find(ui::byId("language-value")).text(), c.value);
        auto texts = h->find(ui::byId("language-row")).texts();
        if (c.detailStart) {
            ASSERT_GE(texts.size(), 2u);
            EXPECT_THAT(texts[1], ::testing::StartsWith(*c.detailStart));
        } else {
            EXPECT_THAT(texts, ::testing::ElementsAre("Interface language", c.value));
        }
        EXPECT_EQ(bool(h->find(ui::byId("language-again"))), c.again);
    }
    WordingLanguage zh(true);
    auto h = host(HostSection::languageRow({std::string("ja"), HostLanguage::Source::app}, "cursor", [] {}));
    EXPECT_EQ(h->find(ui::byId("language-value")).text(), "日语界面");
}

}  // namespace
}  // namespace mv
