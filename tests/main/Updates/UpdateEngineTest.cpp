#include <gtest/gtest.h>

#include "main/Sync/UILanguage.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/observe/NotificationCenter.hpp"
#include "platform/services/Download.hpp"
#include "platform/services/UpdateSignature.hpp"
#include "tests/support/UpdateTestKey.hpp"
#include "tests/support/TlsServer.hpp"

namespace mv {
namespace {

namespace b = platform::base;
namespace up = platform::services::update;
using b::Json;
using K = VondUpdateMachine::Kind;

constexpr const char* kHost = "updates.mirravel.test";

// The installed application, the loopback feed server and a controller over the real engine.
class UpdateEngineTest : public ::testing::Test {
protected:
    UpdateEngineTest() {
        b::removeTree(root);
        b::makeDirs(apps);
        layInstalled();
        b::Defaults("app.test.update-engine").removeAll();   // the engine's own last check and choices
        server = std::make_unique<testkit::TlsServer>(std::vector<std::string>{kHost});
        platform::services::Download::testing::route(server->caFile(), server->hosts(), server->port());
        configure(u);
    }
    void configure(VondUpdater& c) {
        c.isRelease = [] { return true; };
        c.signalSink = [this](const Json& r) { records.push_back(r); };
        c.makeEngine = [this](up::Delegate& d, up::UserDriver& driver) {
            up::EngineConfig c;
            c.bundlePath = installed;
            c.bundleIdentifier = "app.mirravel.mac";
            c.runningBuild = "212";
            c.feedUrl = std::string("https://") + kHost + "/feed.xml";
            c.hosts = {kHost};
            c.publicKey = testkit::kTestOnlyPublicKey;
            c.systemVersion = "26.0.0";
            c.cacheDir = cache;
            c.feedTimeout = 3;
            c.downloadTime = 3;
            c.chinese = UILanguage::isChinese();
            c.terminate = [this] { ++terminations; };
            c.relaunchArguments = {marker, "--from-update"};
            c.relaunchEnvironment = {{"MIRRAVEL_SUPPORT_DIR", root + "/support"}};
            c.defaultsDomain = "app.test.update-engine";
            return up::makeEngine(c, d, driver);
        };
    }
    ~UpdateEngineTest() override {
        platform::services::Download::testing::route("", {}, 0);
        b::removeTree(root);
    }
    void layInstalled() {
        b::makeDirs(installed + "/Contents/MacOS");
        b::writeAtomic(installed + "/Contents/Info.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>app.mirravel.mac</string>"
                       "<key>CFBundleVersion</key><string>212</string></dict></plist>\n");
        b::writeAtomic(installed + "/Contents/MacOS/mirravel-vond", "#!/bin/sh\nexit 0\n", 0755);
    }
    // Builds the feed and archives with the test tool and serves them.
    Json publish(Json recipe, Json extraRoutes = Json::object()) {
        recipe["base"] = std::string("https://") + kHost;
        auto out = server->folder() + "/site";
        b::writeAtomic(server->folder() + "/recipe.json", recipe.dump());
        platform::loop::ProcessOptions o;
        o.executable = "/usr/bin/node";
        o.args = {std::string(MV_PEERS_DIR) + "/feed/make.mjs", "build", server->folder() + "/recipe.json", out};
        o.timeLimit = 60;
        auto r = platform::loop::Process::run(o);
        EXPECT_EQ(r.status, 0) << r.err;
        Json routes = {{"/feed.xml", {{"file", out + "/feed.xml"}}}};
        Json archives = recipe.value("archives", Json::object());
        for (auto& [name, _] : archives.items()) routes["/" + name + ".tar"] = {{"file", out + "/" + name + ".tar"}};
        for (auto& [k, v] : extraRoutes.items()) routes[k] = v;
        server->routes(routes.dump());
        return *b::parse(r.out);
    }
    // A check the person asked for, until it settles in a phase it does not leave by itself.
    void checkAndSettle(VondUpdater& u, double seconds = 30) {
        u.start();
        ASSERT_TRUE(u.started) << u.machine->phase.reason;
        u.checkForUpdates(nullptr);
        platform::loop::RunLoop::main().runUntil(
            [&] {
                auto k = u.machine->phase.kind;
                return k == K::failed || k == K::upToDate || k == K::manual || (k == K::ready && u.install) || k == K::installing;
            },
            seconds);
    }
    std::string installedBuild() { return b::Bundle(installed).infoString("CFBundleVersion").value_or(""); }
    // Everything in the applications folder besides the installed bundle.
    std::vector<std::string> strays() {
        std::vector<std::string> v;
        for (auto& n : b::listDir(apps))
            if (n != "Mirravel Vond.app") v.push_back(n);
        return v;
    }
    static std::string program(const std::string& line) { return "#!/bin/sh\n" + line + "\n"; }

    UILanguage::Override english{false};
    platform::loop::ManualClock clock;
    std::string root = b::Places::userTemp() + "/update-engine";
    std::string apps = root + "/Applications", installed = apps + "/Mirravel Vond.app", cache = root + "/cache";
    std::string marker = root + "/relaunched.txt";
    std::unique_ptr<testkit::TlsServer> server;
    VondUpdater u;
    std::vector<Json> records;
    int terminations = 0;
};

TEST_F(UpdateEngineTest, AnUpdateIsFoundDownloadedVerifiedInstalledAndRelaunched) {
    ASSERT_TRUE(server->ok());
    publish({{"archives",
              {{"v300",
                {{"build", "300"},
                 {"short", "1.5"},
                 {"program", program("printf '%s|%s|%s\\n' \"$1\" \"$2\" \"$MIRRAVEL_SUPPORT_DIR\" > \"$1\"")},
                 {"members", Json::array({{{"name", "Mirravel Vond.app/Contents/Resources/notes.txt"}, {"data", "new"}}})}}}}},
             {"items", Json::array({{{"archive", "v300"}, {"build", "300"}, {"short", "1.5"}, {"notes", "https://mirravel.app/notes/1.5"}}})}});
    checkAndSettle(u);
    ASSERT_EQ(u.machine->phase.kind, K::installing) << u.machine->phase.reason;
    EXPECT_EQ(installedBuild(), "300");
    EXPECT_EQ(b::readFile(installed + "/Contents/Resources/notes.txt"), std::optional<std::string>("new"));
    EXPECT_TRUE(b::isExecutable(installed + "/Contents/MacOS/mirravel-vond"));
    EXPECT_EQ(b::mode(installed + "/Contents/Resources/notes.txt"), std::optional<mode_t>(0644));
    EXPECT_EQ(terminations, 1);
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return b::isRegular(marker); }, 20)) << "the new copy started";
    platform::loop::RunLoop::main().runUntil([&] { return b::readFile(marker).value_or("").find('\n') != std::string::npos; }, 5);
    EXPECT_EQ(b::readFile(marker), std::optional<std::string>(marker + "|--from-update|" + root + "/support\n"));
    EXPECT_TRUE(strays().empty()) << "no staging copy is left";
    EXPECT_FALSE(b::exists(cache + "/300")) << "the download is cleared once installed";
    std::vector<std::string> steps;
    for (auto& r : records) steps.push_back(r["attrs"]["step"].get<std::string>() + " " + r["outcome"].get<std::string>());
    EXPECT_EQ(steps, (std::vector<std::string>{"check ok", "download ok"}));
}

TEST_F(UpdateEngineTest, ABackgroundUpdateWaitsForIdlenessThenInstalls) {
    ASSERT_TRUE(server->ok());
    publish({{"archives", {{"v300", {{"build", "300"}}}}}, {"items", Json::array({{{"archive", "v300"}, {"build", "300"}}})}});
    VondIdleState idle;
    idle.usedRecently = true;
    u.idle = [&] { return idle; };
    u.start();
    ASSERT_TRUE(u.started);
    clock.advance(60);   // the engine's schedule: no check yet, so one is due
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return u.machine->is(K::ready) || u.machine->is(K::failed); }, 30));
    ASSERT_EQ(u.machine->phase, VondUpdateMachine::Phase::ready("1.5")) << u.machine->phase.reason;
    EXPECT_EQ(u.blocker.get(), std::optional<VondUpdateBlocker>(VondUpdateBlocker::inUse));
    EXPECT_EQ(installedBuild(), "212");
    EXPECT_EQ(u.machine->statusLine(u.blocker.get()), std::optional<std::string>("1.5 is ready; Vond restarts to update on its own when idle"));
    idle.usedRecently = false;
    clock.advance(5);
    u.reconsider();
    EXPECT_EQ(u.machine->phase.kind, K::installing);
    EXPECT_EQ(installedBuild(), "300");
    EXPECT_EQ(terminations, 1);
}

TEST_F(UpdateEngineTest, ABackgroundUpdateStillWaitingGoesInPlaceWhenTheApplicationQuits) {
    ASSERT_TRUE(server->ok());
    publish({{"archives", {{"v300", {{"build", "300"}, {"program", program("touch \"$1\"")}}}}},
             {"items", Json::array({{{"archive", "v300"}, {"build", "300"}}})}});
    VondIdleState idle;
    idle.usedRecently = true;
    u.idle = [&] { return idle; };
    u.start();
    ASSERT_TRUE(u.started);
    clock.advance(60);
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return u.machine->is(K::ready) || u.machine->is(K::failed); }, 30));
    ASSERT_EQ(installedBuild(), "212");
    platform::observe::NotificationCenter::defaultCenter().post(platform::appkit::notifications::applicationWillTerminate, nullptr);
    EXPECT_EQ(installedBuild(), "300") << "installed as the application quits";
    EXPECT_TRUE(strays().empty());
    EXPECT_FALSE(b::exists(cache + "/300"));
    EXPECT_EQ(terminations, 0) << "no relaunch: the person quit it";
    EXPECT_FALSE(b::exists(marker));
}

TEST_F(UpdateEngineTest, EveryBadUpdateIsRefusedAndNothingOfItIsInstalled) {
    ASSERT_TRUE(server->ok());
    auto v300 = [](Json more = Json::object()) {
        Json a = {{"build", "300"}, {"short", "1.5"}, {"program", "#!/bin/sh\ntouch \"$1.ran\"\n"}};
        for (auto& [k, v] : more.items()) a[k] = v;
        return a;
    };
    Json item = {{"archive", "a"}, {"build", "300"}, {"short", "1.5"}};
    std::string outside;   // enough steps up to reach the root from any folder
    for (int i = 0; i < 64; ++i) outside += "../";
    outside += "bin/sh";
    struct Case {
        const char* name;
        Json archive;
        Json item;
        Json routes;
        std::string reason;
    } cases[] = {
        {"a wrong signature", v300({{"sign", "other"}}), item, {}, "The update's signature is not valid: it was not made by Mirravel."},
        {"the right key's signature over other bytes", v300({{"sign", "stale"}}), item, {},
         "The update's signature is not valid: it was not made by Mirravel."},
        {"no signature", v300({{"sign", "none"}}), item, {}, "Item 1: its download is not signed."},
        {"a wrong identifier", v300({{"id", "app.evil.mac"}}), item, {}, "The update is not Mirravel Vond."},
        {"an archive older than the feed says", v300({{"build", "200"}}), item, {}, "The update holds another version than the feed names."},
        {"a downgrade in the feed and the archive", v300({{"build", "200"}}), Json{{"archive", "a"}, {"build", "200"}}, {}, ""},
        {"this very build written longer", v300({{"build", "212.0"}}), Json{{"archive", "a"}, {"build", "212.0"}}, {}, ""},
        {"a feed build that only reads like the archive's", v300(), Json{{"archive", "a"}, {"build", "0300"}}, {},
         "The update holds another version than the feed names."},
        {"a program outside the bundle", v300({{"exe", outside}}), item, {}, "The update has no program to start."},
        {"a truncated archive", v300({{"truncate", 2048}}), item, {}, "The downloaded update is 2048 bytes, not the 4608 the feed names."},
        {"an archive longer than its length", v300(), Json{{"archive", "a"}, {"build", "300"}, {"length", 1024}}, {},
         "The update couldn't be downloaded: it was larger than it may be."},
        {"an http enclosure", v300(), Json{{"archive", "a"}, {"build", "300"}, {"url", std::string("http://") + kHost + "/a.tar"}}, {},
         "Item 1: its download address is not a secure (https) address."},
        {"a file enclosure", v300(), Json{{"archive", "a"}, {"build", "300"}, {"url", "file:///etc/passwd"}}, {},
         "Item 1: its download address is not a secure (https) address."},
        {"a redirect to http", v300(), item, Json{{"/a.tar", {{"redirect", std::string("http://") + kHost + "/b.tar"}}}},
         "The update couldn't be downloaded: it led to an address that isn't the update server's secure address."},
        {"a redirect loop", v300(), item, Json{{"/a.tar", {{"redirect", std::string("https://") + kHost + "/a.tar"}}}},
         "The update couldn't be downloaded: it was redirected too often."},
        {"a server that drips the archive", v300(), item, Json{{"/a.tar", {{"file", server->folder() + "/site/a.tar"}, {"drip", 200}}}},
         "The update couldn't be downloaded: the server answered too slowly."},
        {"a member climbing out", v300({{"members", Json::array({{{"name", "../escape.txt"}, {"data", "x"}}})}}), item, {},
         "The update's archive was refused: a name in it leaves its folder."},
        {"an absolute member", v300({{"members", Json::array({{{"name", "/tmp/abs.txt"}, {"data", "x"}}})}}), item, {},
         "The update's archive was refused: a name in it leaves its folder."},
        {"a link out of the bundle",
         v300({{"members", Json::array({{{"name", "Mirravel Vond.app/Contents/Resources"}, {"type", "symlink"}, {"link", "/etc"}}})}}), item, {},
         "The update's archive was refused: it holds a link."},
        {"a 10 GB sparse member", v300({{"members", Json::array({{{"name", "Mirravel Vond.app/big"}, {"type", "sparse"}}})}}), item, {},
         "The update's archive was refused: it unpacks larger than an update may."},
        {"something beside the bundle", v300({{"members", Json::array({{{"name", "other.txt"}, {"data", "x"}}})}}), item, {},
         "The update's archive holds something besides the application."},
        {"no program inside", v300({{"only", Json::array({{{"name", "Mirravel Vond.app/Contents/Info.plist"},
                                                          {"data", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                                                                   "<string>app.mirravel.mac</string><key>CFBundleVersion</key><string>300</string>"
                                                                   "</dict></plist>"}}})}}),
         item, {}, "The update has no program to start."},
        {"a 50 MB feed", v300(), item, Json{{"/feed.xml", {{"bytes", 50 << 20}}}},
         "The update feed couldn't be read: it was larger than it may be."},
        {"a feed that is not XML", v300(), item, Json{{"/feed.xml", {{"bytes", 4096}}}}, "The update feed is not readable XML."},
        {"a feed that never answers", v300(), item, Json{{"/feed.xml", {{"stall", true}}}},
         "The update feed couldn't be read: the server answered too slowly."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from its own files: nothing a row before it installed, cached, chose or left behind.
        records.clear();
        b::removeTree(installed);
        layInstalled();
        b::removeTree(cache);
        b::removeTree(server->folder() + "/site");
        b::Defaults("app.test.update-engine").removeAll();
        auto ran = marker + ".ran";
        b::remove(ran);
        b::remove(root + "/escape.txt");
        publish({{"archives", {{"a", c.archive}}}, {"items", Json::array({c.item})}}, c.routes);
        VondUpdater u;
        configure(u);
        checkAndSettle(u);
        if (c.reason.empty()) EXPECT_EQ(u.machine->phase.kind, K::upToDate) << "never offered";
        else EXPECT_EQ(u.machine->phase, VondUpdateMachine::Phase::failed(c.reason));
        EXPECT_EQ(installedBuild(), "212");
        EXPECT_FALSE(b::exists(ran)) << "nothing of it ran";
        EXPECT_TRUE(strays().empty());
        EXPECT_FALSE(b::exists(root + "/escape.txt"));
        EXPECT_FALSE(b::exists(cache + "/300")) << "nothing refused is kept, its archive included";
        EXPECT_EQ(terminations, 0);
    }
}

TEST_F(UpdateEngineTest, ARefusalIsWordedInThePersonsLanguage) {
    ASSERT_TRUE(server->ok());
    UILanguage::Override chinese{true};
    struct Case {
        Json archive, item;
        std::string line;
    } cases[] = {
        {Json{{"build", "300"}, {"sign", "other"}}, Json{{"archive", "a"}, {"build", "300"}}, "没能更新：更新的签名无效：不是 Mirravel 签的。"},
        {Json{{"build", "300"}, {"sign", "none"}}, Json{{"archive", "a"}, {"build", "300"}}, "没能更新：第 1 条：它的下载没有签名。"},
        {Json{{"build", "300"}, {"members", Json::array({{{"name", "../escape.txt"}, {"data", "x"}}})}}, Json{{"archive", "a"}, {"build", "300"}},
         "没能更新：更新的压缩包被拒绝：里面有名字跑出了它的文件夹。"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        b::removeTree(cache);
        publish({{"archives", {{"a", c.archive}}}, {"items", Json::array({c.item})}});
        VondUpdater u;
        configure(u);
        checkAndSettle(u);
        EXPECT_EQ(u.machine->statusLine(std::nullopt), std::optional<std::string>(c.line));
        EXPECT_EQ(installedBuild(), "212");
    }
}

}  // namespace
}  // namespace mv
