#pragma once
// What the host views' tests share: a world with the setup script's and the sync service's stand-ins, sample
// records, and looks into a resolved tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MirravelUI/State/StateKind.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Records/HostToolsModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Host.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv::hostviews {

namespace ui = platform::ui;
using platform::base::Json;

inline HostToolsModel::Change change(std::string id, std::string path, std::string action, bool installed, bool edited = false,
                                     std::optional<std::string> current = std::nullopt, std::string preview = "written text") {
    HostToolsModel::Change c;
    c.id = std::move(id);
    c.path = std::move(path);
    c.action = std::move(action);
    c.installed = installed;
    c.edited = edited;
    c.current = std::move(current);
    c.preview = std::move(preview);
    return c;
}

inline HostToolsModel::Conflict conflict(std::string id, std::string path, bool replaceable = true, bool edited = false) {
    HostToolsModel::Conflict c;
    c.id = std::move(id);
    c.path = std::move(path);
    c.message = "script says " + c.id;
    c.replaceable = replaceable;
    c.edited = edited;
    return c;
}

inline Json plan(Json changes, Json conflicts = Json::array(), std::string status = "changes") {
    return {{"format", "mirravel-install-plan-v1"}, {"status", status}, {"changes", changes}, {"conflicts", conflicts},
            {"notes", Json::array()}};
}

inline Json changeJson(std::string id, std::string path, std::string action = "create", bool installed = false) {
    return {{"id", id}, {"path", path}, {"action", action}, {"preview", "text of " + id}, {"installed", installed}};
}

// The tone a toned value shows by its glyph: "ok", "attention", or "plain" (todo and neutral lead with none).
inline std::string toneOf(ui::Host& host, const std::string& id) {
    auto f = host.find(ui::byId(id));
    if (!f) return "missing";
    auto g = f.find(ui::byKind("StateGlyph"));
    if (!g) return "plain";
    if (g.label() == StateKind(StateKind::done).word(MvLanguage::en)) return "ok";
    if (g.label() == StateKind(StateKind::risk).word(MvLanguage::en)) return "attention";
    return "other glyph " + g.label();
}

class HostViewWorld : public ::testing::Test {
protected:
    HostViewWorld() {
        world.symlink(testkit::PeerWorld::peersDir() + "/mcp", "pkgs/mcp");
        world.setEnv("MIRRAVEL_MCP_SCENARIO", world.path("scenarios/mcp.json"));
        world.setEnv("MIRRAVEL_MCP_LOG", world.logPath("mcp"));
    }
    ~HostViewWorld() override {
        HostToolsModel::endAllRuns();
        platform::loop::RunLoop::main().runUntil([] { return HostToolsModel::runsUnderWay() == 0; }, 10);
    }
    void scenario(const Json& s) { world.scenario("mcp", s); }
    std::vector<Json> mcpCalls() const {
        std::vector<Json> out;
        for (auto& c : world.calls("mcp")) if (c.value("verb", "") == "install") out.push_back(c);
        return out;
    }
    bool settle(HostToolsModel& m, double timeout = 30) {
        return platform::loop::RunLoop::main().runUntil(
            [&] { return HostToolsModel::runsUnderWay() == 0 && !m.isWorking() && !m.pieceBusy.peek(); }, timeout);
    }
    // Lays the view out at a width in a language.
    std::unique_ptr<ui::Host> host(ui::View v, double width = 640) {
        auto h = std::make_unique<ui::Host>(std::move(v));
        h->environment(ui::env::language, std::optional<ui::Language>(chinese ? ui::Language::zh : ui::Language::en));
        h->layout({width, 0});
        return h;
    }

    testkit::PeerWorld world;
    bool chinese = false;
    UILanguage::Override english{false};
};

}  // namespace mv::hostviews
