#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <string>

#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "tests/main/PeerWorld.hpp"

namespace b = platform::base;

namespace {
struct EntryRun {
    int code = -1;
    std::string err;
};
// Runs the application's executable with the arguments (shell words), without a runtime for the sync service.
EntryRun entryRun(const std::string& args) {
    std::string app = std::string(MV_BUNDLE_DIR) + "/Contents/MacOS/mirravel-vond";
    std::string err = b::Env::get("HOME").value_or("/tmp") + "/entry-stderr.txt";
    // A run that hangs ends here, and fails its test, rather than holding the whole suite.
    std::string cmd = "MIRRAVEL_NODE=/nonexistent MIRRAVEL_DESKTOP= timeout -s KILL 120 '" + app + "' " + args +
                      " >/dev/null 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    EntryRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = b::readFile(err).value_or("");
    return r;
}
struct EntryPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> px;   // ARGB
    int channel(int x, int y, int shift) const { return int((px[size_t(y) * width + x] >> shift) & 0xff); }
    int luma(int x, int y) const { return (channel(x, y, 16) * 3 + channel(x, y, 8) * 6 + channel(x, y, 0)) / 10; }
    bool dark(int x, int y) const { return luma(x, y) < 110; }
    // The menu's light grey ground; the desktop under it is a blue to violet gradient.
    bool menuGround(int x, int y) const {
        int r = channel(x, y, 16), g = channel(x, y, 8), bl = channel(x, y, 0);
        return r > 235 && g > 235 && bl > 235 && std::abs(r - bl) < 6;
    }
    // The menu bar's grey, darkened where a status item is pressed.
    bool pressed(int x, int y) const {
        int r = channel(x, y, 16), g = channel(x, y, 8), bl = channel(x, y, 0);
        return r > 190 && r < 225 && g > 190 && g < 225 && bl > 190 && bl < 228 && std::abs(r - bl) < 12;
    }
};
EntryPicture entryPicture(const std::string& path) {
    EntryPicture p;
    auto* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        auto* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) p.px.push_back(reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[x]);
    }
    cairo_surface_destroy(s);
    return p;
}
}  // namespace

TEST(ProcessEntry, ABadCommandLinePrintsUsageAndExitsTwo) {
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c : {Case{"--snapshot", "--snapshot needs a file name"}, Case{"--snapshot ''", "--snapshot needs a file name"},
                          Case{"--bogus", "unknown option --bogus"}, Case{"--snapshot= extra", "--snapshot needs a file name"},
                          // An option that only begins like a known one is another option.
                          Case{"--snapshotX", "unknown option --snapshotX"},
                          Case{"--snapshotX=/tmp/x.png", "unknown option --snapshotX=/tmp/x.png"},
                          Case{"--live-screens /tmp/x.png", "unknown option --live-screens"},
                          // The live picture is the desktop's now (desktopd --screen).
                          Case{"--live-screen /tmp/x.png", "unknown option --live-screen"}}) {
        auto r = entryRun(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find("Usage: mirravel-vond"), std::string::npos) << c.args;
        EXPECT_NE(r.err.find(std::string("mirravel-vond: ") + c.says + "\n"), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST(ProcessEntry, SnapshotSucceedsOnlyWhenThePictureWasWritten) {
    auto dir = b::Env::get("HOME").value_or("/tmp") + "/entry";
    b::makeDirs(dir);
    auto ok = entryRun("--snapshot '" + dir + "/menu-bar.png'");
    EXPECT_EQ(ok.code, 0) << ok.err;
    // The picture shows the status item in the menu bar and its menu open under it.
    auto pic = entryPicture(dir + "/menu-bar.png");
    ASSERT_GT(pic.width, 400) << "not a readable PNG";
    const int bar = 24, row = bar + 30;
    int menuLeft = -1, menuRight = -1;
    for (int x = pic.width / 3; x < pic.width; ++x)
        if (pic.menuGround(x, row)) {
            if (menuLeft < 0) menuLeft = x;
            menuRight = x;
        }
    ASSERT_GE(menuLeft, 0) << "no open menu under the menu bar";
    EXPECT_GE(menuRight - menuLeft, 170);
    int menuBottom = row;
    while (menuBottom + 1 < pic.height && pic.menuGround(menuLeft + 4, menuBottom + 1)) ++menuBottom;
    EXPECT_GE(menuBottom - bar, 120) << "the menu holds its five items";
    int ink = 0;   // the items' titles
    for (int y = bar; y <= menuBottom; ++y)
        for (int x = menuLeft; x <= menuRight; ++x) ink += pic.dark(x, y);
    EXPECT_GT(ink, 200);
    // The status item, pressed while its menu is open: a darker box in the bar over the menu, the mark in it.
    int itemLeft = -1, itemRight = -1;
    for (int x = 0; x < pic.width; ++x)
        if (pic.pressed(x, 3)) {
            if (itemLeft < 0) itemLeft = x;
            itemRight = x;
        }
    ASSERT_GE(itemLeft, 0) << "no pressed status item in the menu bar";
    EXPECT_GE(itemRight - itemLeft, 16);
    EXPECT_GE(itemLeft, menuLeft - 8);
    EXPECT_LE(itemRight, menuRight + 8);
    int mark = 0;
    for (int y = 2; y < bar - 2; ++y)
        // At rest the mark is drawn faded (nothing waits, nothing wrong): ink clearly darker than the pressed box.
        for (int x = itemLeft; x <= itemRight; ++x) mark += pic.luma(x, y) < 160;
    EXPECT_GT(mark, 15) << "the status item has no mark";
    int elsewhere = 0;   // and nothing like a menu on the desktop well away from it
    for (int x = 0; x < menuLeft - 40; ++x) elsewhere += pic.menuGround(x, row);
    EXPECT_EQ(elsewhere, 0);
    auto bad = entryRun("--snapshot '" + dir + "/no-such-folder/menu-bar.png'");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("Could not write"), std::string::npos);
}

// The picture replaces only a file, and whole: a FIFO (which would hold the writer for good), a folder or a link
// is refused at once and left as it was; a file that was there is replaced, and nothing else stays behind.
TEST(ProcessEntry, SnapshotRefusesWhatIsNotAFileAndReplacesAFileWhole) {
    auto dir = b::Env::get("HOME").value_or("/tmp") + "/entry-places";
    b::makeDirs(dir);
    ASSERT_EQ(::mkfifo((dir + "/fifo.png").c_str(), 0600), 0);
    b::makeDirs(dir + "/folder.png");
    ASSERT_TRUE(b::writeAtomic(dir + "/target.png", "kept"));
    ASSERT_EQ(::symlink((dir + "/target.png").c_str(), (dir + "/link.png").c_str()), 0);
    ASSERT_TRUE(b::writeAtomic(dir + "/old.png", "old bytes"));
    struct Case { const char* name; const char* file; int code; };
    for (const Case& c : {Case{"a FIFO", "fifo.png", 1}, Case{"a folder", "folder.png", 1}, Case{"a link", "link.png", 1},
                          Case{"a file", "old.png", 0}}) {
        SCOPED_TRACE(c.name);
        auto r = entryRun(std::string("--snapshot '") + dir + "/" + c.file + "'");
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code == 1) EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
    struct stat st {};
    ASSERT_EQ(::lstat((dir + "/fifo.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat((dir + "/link.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(b::readFile(dir + "/target.png"), std::optional<std::string>("kept"));
    EXPECT_GT(entryPicture(dir + "/old.png").width, 400);
    auto names = b::listDir(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fifo.png", "folder.png", "link.png", "old.png", "target.png"}));
}

// A picture taken where a sync service can run: the service this run's keeper started does not outlive it.
TEST(ProcessEntry, ASnapshotLeavesNoSyncServiceItStarted) {
    mv::testkit::PeerWorld world;
    std::string app = std::string(MV_BUNDLE_DIR) + "/Contents/MacOS/mirravel-vond";
    std::string cmd = "MIRRAVEL_DESKTOP= timeout -s KILL 120 '" + app + "' --snapshot '" + world.path("menu.png") +
                      "' >/dev/null 2>'" + world.path("stderr.txt") + "'";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << b::readFile(world.path("stderr.txt")).value_or("");
    for (const auto& call : world.calls("ferrant")) {
        if (call.value("verb", "") != "daemon") continue;
        const std::string proc = "/proc/" + std::to_string(call["pid"].get<int>()) + "/stat";
        auto stat = b::readFile(proc);
        const bool gone = !stat || stat->find(") Z ") != std::string::npos;
        EXPECT_TRUE(gone) << "the sync service " << call["pid"] << " still runs";
    }
}
