#pragma once
// One agent host's section of the Agent tab: one switch that connects or turns off everything Vond does for
// the host, and, folded away, each piece on its own (approvals, task tracking, the pieces of its plan), its
// interface language, its allow rules and where Mirravel wrote. Switches only propose; the section presents the
// show-before-write sheet while one of its models holds a review.
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Records/HostLanguage.hpp"
#include "main/Records/HostToolsModel.hpp"
#include "main/Sync/SyncSnapshot.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct HostSection {
    HooksModel* hooks = nullptr;
    HostToolsModel* tools = nullptr;
    bool joined = false;
    std::string agent;
    std::optional<double> seen;   // seconds since 1970
    SyncSnapshot sync;

    static constexpr const char* kShowsEachKey = "agentsShowEach";

    // Derived from the models at every draw.
    const HooksModel::Hook* hook() const;
    bool healthyHook() const;
    bool brokenHook() const;
    bool cursorMissing() const;
    bool switchOn() const;
    std::optional<ToneValue> state() const;
    void setSwitch(bool on) const;
    std::optional<std::string> statusLine() const;
    std::vector<std::string> writtenPlaces() const;
    std::vector<std::string> approvalsDetails(double now) const;
    std::vector<std::string> cursorDetails(const HooksModel::Hook& hook, double now) const;
    bool presentsSheet() const;

    platform::ui::View body(platform::ui::Context&) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

    platform::ui::View connectRow() const;
    platform::ui::View toolsRow(platform::ui::Context& ctx) const;
    platform::ui::View approvalsRow(platform::ui::Context& ctx) const;
    static platform::ui::View languageRow(const HostLanguage& language, const std::string& agent, std::function<void()> readAgain);
};

}  // namespace mv
