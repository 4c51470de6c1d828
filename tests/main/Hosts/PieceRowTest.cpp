#include "main/Hosts/CheckRow.hpp"
#include "main/Hosts/CodeBox.hpp"
#include "main/Hosts/PieceRow.hpp"
#include "main/Hosts/CodeBox.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "tests/main/Hosts/HostViewTestKit.hpp"

#include <algorithm>

namespace mv {
namespace {

namespace hv = hostviews;
namespace ui = platform::ui;
using hostviews::Json;
using PieceRowChange = HostToolsModel::Change;

class PieceRowTest : public hostviews::HostViewWorld {};

TEST_F(PieceRowTest, StateWordsButtonsAndSwitchFollowTheRecord) {
    const std::string home = platform::base::Places::home();
    struct Case {
        const char* name;
        PieceRowChange change;
        const char* word;
        const char* tone;
        bool update, textButton, on;
    } cases[] = {
        {"in place", hv::change("mcp_server", home + "/.codex/config.toml", "none", true), "Connected", "ok", false, true, true},
        {"outdated", hv::change("skill", home + "/s", "update", true), "Needs an update", "attention", true, true, true},
        {"edited", hv::change("rules", home + "/r", "update", true, true, std::string("mine")), "You edited it; Mirravel won't overwrite it",
         "plain", false, true, true},
        {"edited, not in place", hv::change("rules", home + "/r", "create", false, true), "You edited it; Mirravel won't overwrite it",
         "plain", false, true, true},
        {"absent", hv::change("hook", home + "/h", "create", false), "Not connected", "plain", false, false, false},
        {"installed, empty text", hv::change("hook", home + "/h", "none", true, false, std::nullopt, ""), "Connected", "ok", false, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostToolsModel m("codex");
        auto h = host(PieceRow{&m, c.change});
        const std::string id = c.change.id;
        EXPECT_EQ(h->find(ui::byId("piece-state-" + id)).text(), c.word);
        EXPECT_EQ(hv::toneOf(*h, "piece-state-" + id), c.tone);
        EXPECT_EQ(bool(h->find(ui::byId("piece-update-" + id))), c.update);
        EXPECT_EQ(bool(h->find(ui::byId("piece-text-" + id))), c.textButton);
        EXPECT_EQ(h->find(ui::byId("piece-switch-" + id)).value(), c.on ? "1" : "0");
        EXPECT_EQ(h->find(ui::byId("piece-switch-" + id)).label(), HostToolsModel::pieceName(id));
    }
}

TEST_F(PieceRowTest, TheTextShownIsTheEditWhenThereIsOneAndFoldsAway) {
    HostToolsModel m("codex");
    auto h = host(PieceRow{&m, hv::change("rules", "/etc/rules.md", "update", true, true, std::string("my own lines"), "mirravel lines")});
    EXPECT_FALSE(h->find(ui::byId("code-box")));
    ASSERT_TRUE(h->tap(ui::byId("piece-text-rules")));
    EXPECT_EQ(h->find(ui::byId("code-box")).text(), "my own lines");
    EXPECT_EQ(h->find(ui::byId("piece-text-rules")).text(), "Hide");
    ASSERT_TRUE(h->tap(ui::byId("piece-text-rules")));
    EXPECT_FALSE(h->find(ui::byId("code-box")));

    EXPECT_EQ(PieceRow::shownText(hv::change("x", "/p", "none", true, true, std::nullopt, "pv")), "pv");
    EXPECT_EQ(PieceRow::shownText(hv::change("x", "/p", "none", true, false, std::string("cur"), "pv")), "pv");
    EXPECT_EQ(PieceRow::shownText(hv::change("x", "/p", "none", false, false, std::string("cur"), "pv")), std::nullopt);
}

// A code box longer or wider than its room shows where it is scrolled to, the indicator beside or below the
// text it scrolls and never over a line of it; one that fits shows no indicator.
TEST_F(PieceRowTest, CodeBoxesShowScrollIndicatorsWhenTheTextOverflows) {
    std::string tall, wide(400, 'w'), both;
    for (int i = 0; i < 40; ++i) tall += "line " + std::to_string(i) + "\n";
    for (int i = 0; i < 40; ++i) both += std::string(300, 'a' + i % 26) + "\n";
    struct Case {
        std::string text;
        bool vertical, horizontal;
    };
    auto meet = [](ui::Rect a, ui::Rect b) {
        const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
        return ui::Rect{x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
    };
    for (const Case& c : {Case{tall, true, false}, Case{wide, false, true}, Case{both, true, true}, Case{"short", false, false}}) {
        SCOPED_TRACE(c.text.substr(0, 20));
        auto h = host(CodeBox{c.text, std::nullopt});
        auto box = h->find(ui::byId("code-box"));
        auto scrolls = box.findAll(ui::byKind("ScrollView"));
        ASSERT_EQ(scrolls.size(), 2u);
        // The text as far as it is in view: inside both scroll views.
        ui::Rect seen = box.find(ui::byKind("Text")).frame();
        for (const auto& sv : scrolls) seen = meet(seen, sv.frame());
        ASSERT_GT(seen.width * seen.height, 0);
        bool vertical = false, horizontal = false;
        for (const auto& sv : scrolls) {
            auto knob = sv.scrollIndicator();
            if (!knob) continue;
            (knob->height > knob->width ? vertical : horizontal) = true;
            const ui::Rect over = meet(*knob, seen);
            EXPECT_EQ(over.width * over.height, 0) << "the indicator lies over the text";
        }
        EXPECT_EQ(vertical, c.vertical);
        EXPECT_EQ(horizontal, c.horizontal);
    }
}

TEST_F(PieceRowTest, PathsAreShortenedOnlyInsideTheHomeFolder) {
    const std::string home = platform::base::Places::home();
    HostToolsModel m("codex");
    for (auto [path, shown] : std::vector<std::pair<std::string, std::string>>{
             {home + "/.codex/config.toml", "~/.codex/config.toml"},
             {"/etc/codex.toml", "/etc/codex.toml"},
             {home, home},
             {home + "x/config.toml", home + "x/config.toml"}}) {
        auto h = host(PieceRow{&m, hv::change("skill", path, "none", true)});
        EXPECT_EQ(h->find(ui::byId("piece-path-skill")).text(), shown);
    }
}

TEST_F(PieceRowTest, BusyAnywhereDisablesButOnlyTheBusyRowSpins) {
    HostToolsModel m("codex");
    m.pieceBusy = std::string("skill");
    auto h = host(ui::VStack({PieceRow{&m, hv::change("skill", "/s", "update", true)}, PieceRow{&m, hv::change("rules", "/r", "update", true)}}));
    EXPECT_FALSE(h->find(ui::byId("piece-update-rules")).isEnabled());
    EXPECT_FALSE(h->find(ui::byId("piece-switch-rules")).isEnabled());
    EXPECT_TRUE(h->find(ui::byId("piece-skill")).find(ui::byKind("ProgressView")));
    EXPECT_FALSE(h->find(ui::byId("piece-rules")).find(ui::byKind("ProgressView")));

    // A pending review of any piece hides every "Update…" and holds every switch.
    m.pieceBusy = std::nullopt;
    m.pieceReview = HostToolsModel::PieceReview{HostToolsModel::PieceReview::Kind::install, "skill", {}, {}, false};
    h->update();
    EXPECT_FALSE(h->find(ui::byId("piece-update-rules")));
    EXPECT_FALSE(h->find(ui::byId("piece-switch-rules")).isEnabled());
}

TEST_F(PieceRowTest, FlippingTheSwitchOnlyProposesAndItStaysWhereItWas) {
    HostToolsModel m("codex");
    m.written = std::vector<PieceRowChange>{hv::change("skill", "/s", "none", true)};
    auto h = host(PieceRow{&m, m.written.peek()[0]});
    ASSERT_TRUE(h->tap(ui::byId("piece-switch-skill")));
    ASSERT_TRUE(m.pieceReview.peek());
    EXPECT_EQ(m.pieceReview.peek()->kind, HostToolsModel::PieceReview::Kind::uninstall);
    EXPECT_EQ(m.pieceReview.peek()->changes, m.written.peek());
    EXPECT_EQ(h->find(ui::byId("piece-switch-skill")).value(), "1");
    m.cancelPieceReview();
    h->update();
    EXPECT_EQ(h->find(ui::byId("piece-switch-skill")).value(), "1");
    EXPECT_TRUE(mcpCalls().empty());

    // Turning an absent piece on asks the script for that piece's plan alone.
    scenario({{"plans", {{"codex:hook", hv::plan(Json::array({hv::changeJson("hook", "/h")}))}}}});
    auto off = host(PieceRow{&m, hv::change("hook", "/h", "create", false)});
    ASSERT_TRUE(off->tap(ui::byId("piece-switch-hook")));
    EXPECT_EQ(m.pieceBusy.peek(), std::optional<std::string>("hook"));
    ASSERT_TRUE(settle(m));
    ASSERT_TRUE(m.pieceReview.peek());
    EXPECT_EQ(m.pieceReview.peek()->id, "hook");
    off->update();
    EXPECT_EQ(off->find(ui::byId("piece-switch-hook")).value(), "0");
}

TEST_F(PieceRowTest, KeptReasonAndMarkerLines) {
    HostToolsModel m("claude-code");
    m.pieceKept = std::map<std::string, std::string>{{"rules", HostToolsModel::keptReason("edited after install")}};
    PieceRowChange c = hv::change("rules", "/r", "create", false);
    c.marker = "<!-- mirravel -->";
    auto h = host(PieceRow{&m, c});
    EXPECT_EQ(h->find(ui::byId("piece-kept-rules")).text(), HostToolsModel::keptReason("edited after install"));
    EXPECT_TRUE(h->find(ui::byText("<!-- mirravel -->")));
}

TEST_F(PieceRowTest, CheckRowsWordTheirStateAndInformationalOnesStayNeutral) {
    using PieceRowCheck = HostToolsModel::Check;
    struct Case {
        PieceRowCheck check;
        const char* word;
        const char* tone;
    } cases[] = {
        {{"config_registered", "ok", {}, {}, {}}, "Passed", "ok"},
        {{"config_registered", "failed", {}, {}, {}}, "Failed", "attention"},
        {{"config_registered", "not_run", {}, {}, {}}, "Not run", "plain"},
        {{"config_registered", "weird", {}, {}, {}}, "Not run", "plain"},
        {{"native_identity", "ok", {}, {}, {}}, "Passed", "plain"},
        {{"skill_trigger", "failed", {}, {}, {}}, "Failed", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check.id + "/" + c.check.state);
        auto h = host(CheckRow{c.check, "Codex"});
        EXPECT_THAT(h->find(ui::byId("check-" + c.check.id)).texts(), ::testing::Contains(c.word));
        EXPECT_EQ(hv::toneOf(*h, "check-" + c.check.id), c.tone);
        EXPECT_TRUE(h->find(ui::byText(HostToolsModel::checkName(c.check, "Codex"))));
    }
    EXPECT_EQ(CheckRow::tone({"native_identity", "failed", {}, {}, {}}), StatusTone::neutral);
    EXPECT_EQ(CheckRow::tone({"hook_installed", "not_run", {}, {}, {}}), StatusTone::todo);
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// A long text shows its first lines and how many more there are; the copy button copies all of it.
TEST_F(PieceRowTest, ACodeBoxShowsTheHeadOfALongTextAndCopiesAllOfIt) {
    auto numbered = [](int n, const std::string& end) {
        std::string s;
        for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + (i < n ? "\n" : end);
        return s;
    };
    const std::string longLine(100000, 'x');
    const struct {
        const char* what;
        std::string text;
        int64_t more;
        size_t shownLines;
    } cases[] = {
        {"short", numbered(3, ""), 0, 3},
        {"exactly the lines shown", numbered(CodeBox::kShownLines, "\n"), 0, CodeBox::kShownLines},
        {"one more", numbered(CodeBox::kShownLines + 1, ""), 1, CodeBox::kShownLines},
        {"many more", numbered(50000, "\n"), 50000 - CodeBox::kShownLines, CodeBox::kShownLines},
        {"one very long line", longLine, 1, 1},
        {"long lines", numbered(3, "\n" + longLine + "\n" + longLine), 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CodeBox::Shown shown = CodeBox::shown(c.text);
        EXPECT_EQ(shown.moreLines, c.more);
        EXPECT_LE(shown.text.size(), ui::Text::kShapedBytes);
        if (c.more == 0) EXPECT_EQ(shown.text, c.text);
        else EXPECT_EQ(size_t(std::count(shown.text.begin(), shown.text.end(), '\n') + 1), c.shownLines);
        EXPECT_TRUE(c.text.starts_with(shown.text));
        auto h = host(CodeBox{c.text, std::nullopt});
        EXPECT_EQ(h->find(ui::byId("code-box")).text(), shown.text);
        EXPECT_EQ(bool(h->find(ui::byId("code-box-more"))), c.more > 0);
        if (c.more == 0) continue;
        EXPECT_EQ(h->find(ui::byId("code-box-more")).text(), c.more == 1 ? "1 more line" : std::to_string(c.more) + " more lines");
        ASSERT_TRUE(h->tap(ui::byId("code-box-copy")));
        EXPECT_EQ(platform::appkit::Pasteboard::general().string(), c.text);
    }
}

}  // namespace
}  // namespace mv
