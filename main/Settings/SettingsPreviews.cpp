// Previews of the Settings pages and sheets, with sample models made per language.
#include <map>
#include <memory>

#include "MirravelUI/State/MvPreviewLanguage.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Sync/AccountState.hpp"
#include "main/Settings/AgentUseConsentSheet.hpp"
#include "main/Settings/GrantHelperLayout.hpp"
#include "main/Settings/GrantHelperView.hpp"
#include "main/Settings/OverviewTab.hpp"
#include "main/Settings/PermissionsModel.hpp"
#include "main/Settings/PrivacyTab.hpp"
#include "main/Settings/ScopeModel.hpp"
#include "main/Settings/ScopeSheet.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Settings/VondAgentUseConsentModel.hpp"
#include "main/Settings/VondStatsConsentModel.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Pairing/SyncStatusModel.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace ui = platform::ui;

namespace {

// One sample world a preview draws; kept for the process (a navigator's pairing model must not outlive the
// registry it leaves).
struct SettingsSample {
    std::unique_ptr<MacConfigModel> config = MacConfigModel::makeForTesting();
    SetupNavigator nav;
    SyncStatusModel sync;
    HooksModel hooks;
    PermissionsModel perms;
    ScopeModel scope;
    InboxRunner inbox;
    VondAgentUseConsentModel consent;
    VondStatsConsentModel stats;
    SettingsSample() : scope(*config) { hooks.fixed = true; }
};

SettingsSample& settingsSample(const std::string& key) {
    static auto* samples = new std::map<std::string, std::unique_ptr<SettingsSample>>();
    auto& s = (*samples)[key];
    if (!s) s = std::make_unique<SettingsSample>();
    return *s;
}

// The previews' own user defaults (the cover delay), apart from the standard ones.
platform::base::Defaults& sampleDefaults() {
    static auto* d = new platform::base::Defaults("app.mirravel.preview.settings");
    return *d;
}

double sampleNow() { return platform::loop::Clock::current().now(); }

platform::base::Json samplePreview() {
    const double ms = sampleNow() * 1000;
    return platform::base::Json{
        {"repos", {{{"repo", "/Users/me/src/vond"}, {"label", "vond"}, {"sessions", 14}, {"apps", {"claude", "codex"}}, {"lastActiveMs", ms - 600000}},
                   {{"repo", "/Users/me/src/mirravel"}, {"label", "mirravel"}, {"sessions", 6}, {"apps", {"cursor"}}, {"lastActiveMs", ms - 86400000}},
                   {{"repo", "/tmp"}, {"kind", "tmp"}, {"sessions", 3}, {"apps", {"claude"}}},
                   {{"repo", "?"}, {"kind", "unknown"}, {"sessions", 1}, {"apps", {"codex"}}}}},
        {"sessions", 24}, {"byApp", {{"claude", 15}, {"codex", 3}, {"cursor", 6}}}, {"events", 812}, {"encryptedBytes", 48200000}};
}

SyncSnapshot sampleSnapshot(bool ready) {
    SyncSnapshot s;
    s.daemonRunning = true;
    s.macName = "Lin's MacBook Pro";
    if (ready) {
        s.relay = "connected";
        s.paired = 2;
        s.joined = true;
        s.scopeSaved = true;
        s.mirroring = true;
        s.mirroredSessions = 24;
        s.lastSessionActivity = sampleNow() - 300;
        s.undelivered = 0;
        PhoneLink a;
        a.id = "p1";
        a.name = "Lin's iPhone";
        a.pairedAt = sampleNow() - 20 * 86400;
        a.join = PhoneLink::Join{"j1", "joined", std::nullopt, sampleNow() - 20 * 86400, sampleNow() - 20 * 86400};
        PhoneLink b;
        b.id = "p2";
        b.pairedAt = sampleNow() - 3600;
        s.phones = {a, b};
        AccountState acc;
        acc.state = "joined";
        acc.devices = std::vector<AccountState::Device>{{"phone", "Lin's iPhone", false}, {"vond", "Studio", false}, {"vond", "Lin's MacBook Pro", true}};
        s.account = acc;
    }
    return s;
}

void sampleGrants(PermissionsModel& p, bool ax, bool sr, std::optional<PermissionsModel::DriverStatus> driver) {
    p.accessibility.set(ax);
    p.screenRecording.set(sr);
    p.driver.set(driver);
}

OverviewTab overviewOf(SettingsSample& s) {
    return {&s.nav, &s.sync, &s.hooks, &s.perms, &s.scope, &s.nav.pairing, &s.inbox, [] {}, s.config.get(), &VondAsksModel::shared(),
            &VondUpdater::shared()};
}

ui::View overviewSample(const std::string& name, std::function<void(SettingsSample&, bool zh)> edit) {
    return mvInLanguage([name, edit](MvLanguage l) {
        const bool zh = l == MvLanguage::zh;
        auto& s = settingsSample("overview/" + name + (zh ? "/zh" : "/en"));
        s.scope.apply(std::nullopt, ScopeModel::Saved{7, {"claude", "codex", "cursor"}, {}}, samplePreview());
        sampleGrants(s.perms, true, true, PermissionsModel::DriverStatus{true, true});
        s.sync.snapshot.set(sampleSnapshot(false));
        edit(s, zh);
        return ui::view(overviewOf(s));
    });
}

void banner(SyncSnapshot& snap, int rule) {
    switch (rule) {
        case 1: snap.daemonRunning = false; break;
        case 2: snap.account = AccountState{"gone", std::nullopt, std::nullopt}; break;
        case 3: snap.account = AccountState{"deleting", std::string("2027-01-14T09:30:00.000Z"), std::nullopt}; break;
        case 4: snap.relayProblem = "clock"; break;
        case 5: snap.relayProblem = "unauthorized"; break;
        case 6: snap.macPrompt = true; break;
        default: break;
    }
}

}  // namespace
}  // namespace mv

using namespace mv;   // NOLINT: previews only

#define SETTINGS_BANNER(N, TITLE)                                                                   \
    UI_PREVIEW("OverviewTab/banner " #N ", " TITLE, ui::Size{640, 0}, [] {                          \
        return overviewSample("banner" #N, [](SettingsSample& s, bool) {                            \
            auto snap = s.sync.snapshot.peek();                                                     \
            banner(snap, N);                                                                        \
            s.sync.snapshot.set(snap);                                                              \
            if (N == 1) s.sync.daemonError = [] { return std::optional<std::string>("node exited with code 1"); }; \
            if (N == 7) {                                                                           \
                sampleGrants(s.perms, false, false, std::nullopt);                                  \
                s.inbox.queued.set({"t1", "t2", "t3"});                                             \
            }                                                                                       \
        });                                                                                         \
    });
SETTINGS_BANNER(1, "the sync service is down")
SETTINGS_BANNER(2, "no longer in the account")
SETTINGS_BANNER(3, "the account is being deleted")
SETTINGS_BANNER(4, "the clock is off")
SETTINGS_BANNER(5, "pair again")
SETTINGS_BANNER(6, "macOS is asking")
SETTINGS_BANNER(7, "operations wait for permissions")

UI_PREVIEW("OverviewTab/day one, no step done", ui::Size{640, 0}, [] {
    return overviewSample("day-one", [](SettingsSample&, bool) {});
});

namespace {
// Claude Code connected and current: the agent step done.
void connectClaude(mv::SettingsSample& s) {
    mv::HooksModel::Hook h;
    h.agent = "claude";
    h.installed = true;
    h.current = true;
    s.hooks.hooks = std::map<std::string, mv::HooksModel::Hook>{{"claude", h}};
}
}  // namespace

UI_PREVIEW("OverviewTab/steps 2 and 3 done, step 1 current", ui::Size{640, 0}, [] {
    return overviewSample("two-done", [](SettingsSample& s, bool) {
        auto snap = s.sync.snapshot.peek();
        snap.scopeSaved = true;
        snap.paired = 1;
        s.sync.snapshot.set(snap);
        connectClaude(s);
    });
});

UI_PREVIEW("OverviewTab/all set, phones, account and version", ui::Size{640, 0}, [] {
    return overviewSample("all-set", [](SettingsSample& s, bool) {
        s.sync.snapshot.set(sampleSnapshot(true));
        connectClaude(s);
        platform::base::Defaults::standard().setDouble("setupBoardDoneAt", sampleNow() - 9 * 86400);
    });
});

UI_PREVIEW("OverviewTab/names with hidden characters and many phones", ui::Size{640, 900}, [] {
    return overviewSample("hidden-names", [](SettingsSample& s, bool) {
        auto snap = sampleSnapshot(true);
        snap.macName = "Lin\u202Eorp kooBcaM";
        snap.phones[0].name = "Lin's\niPhone";
        for (int i = 0; i < 2000; ++i) {
            PhoneLink p;
            p.id = "many" + std::to_string(i);
            p.name = "Phone " + std::to_string(i);
            p.pairedAt = sampleNow() - 30 * 86400 - i;
            snap.phones.push_back(p);
            snap.account->devices->push_back({"phone", "Phone " + std::to_string(i), false});
        }
        snap.paired = static_cast<int64_t>(snap.phones.size());
        s.sync.snapshot.set(snap);
        connectClaude(s);
    });
});

UI_PREVIEW("OverviewTab/permission rows: missing, stale and the confirmation", ui::Size{640, 0}, [] {
    return overviewSample("rows-missing", [](SettingsSample& s, bool) {
        sampleGrants(s.perms, false, false, PermissionsModel::DriverStatus{false, false});
        s.perms.askedAt.set({{PermissionsModel::Grant::accessibility, sampleNow() - 30}});
        s.nav.permissionsPending = true;
    });
});

UI_PREVIEW("OverviewTab/permission rows: granted by the helper, relaunch, confirmed, queued", ui::Size{640, 0}, [] {
    return overviewSample("rows-granted", [](SettingsSample& s, bool) {
        sampleGrants(s.perms, true, false, PermissionsModel::DriverStatus{true, true});
        platform::base::Defaults::standard().setDate("captureAnsweredAt", sampleNow() - 10 * 86400);
        s.inbox.queued.set({"t1", "t2"});
        s.nav.permissionsPending = true;
    });
});

UI_PREVIEW("OverviewTab/permission rows: the probe asking", ui::Size{640, 0}, [] {
    return overviewSample("rows-asking", [](SettingsSample& s, bool) {
        s.perms.captureCheck.set(PermissionsModel::CaptureCheck{PermissionsModel::CaptureCheck::Kind::asking, {}});
        s.nav.permissionsPending = true;
    });
});

UI_PREVIEW("GrantHelper/beside the stand-in System Settings window", ui::Size{900, 720}, [] {
    return mvInLanguage([](MvLanguage l) {
        static auto* layouts = new std::map<int, std::unique_ptr<GrantHelperLayout>>();
        auto& layout = (*layouts)[int(l)];
        if (!layout) layout = std::make_unique<GrantHelperLayout>();
        const bool zh = l == MvLanguage::zh;
        layout->permission = zh ? "辅助功能" : "Accessibility";
        layout->width = 715 - 260;
        // The stand-in desktop's System Settings window as desktopd draws it: its list, one switch a row.
        auto window = ui::VStack(ui::HAlign::leading, 10,
                                 {ui::Text("Privacy & Security › Accessibility").font(ui::Font::headline()),
                                  ui::Text("Terminal   ● on"), ui::Text("Cursor   ○ off"), ui::Spacer()})
                          .padding(18)
                          .frame(715, 520, ui::Alignment::topLeading())
                          .background(ui::RoundedRectangle(10).fill(ui::Color::hex(0xECECEC)))
                          .overlay(ui::RoundedRectangle(10).strokeBorder(ui::Color::black().opacity(0.15), 1));
        return ui::VStack(ui::HAlign::trailing, -6, {window, ui::view(GrantHelperView{layout.get(), [] {}}).padding(ui::Edge::trailing, 6)})
            .padding(30)
            .background(ui::Color::hex(0x8DA4BE));
    });
});

namespace {
ui::View scopeSheetSample(const std::string& name, std::function<void(SettingsSample&, bool zh)> edit) {
    return mvInLanguage([name, edit](MvLanguage l) {
        auto& s = settingsSample("scope/" + name + (l == MvLanguage::zh ? "/zh" : "/en"));
        edit(s, l == MvLanguage::zh);
        return ui::view(ScopeSheet{&s.scope, [](bool) {}});
    });
}
}  // namespace

UI_PREVIEW("ScopeSheet/first time", ui::Size{560, 600}, [] {
    return scopeSheetSample("first", [](SettingsSample& s, bool) {
        s.scope.apply(std::nullopt, ScopeModel::Saved{7, {"claude", "codex", "cursor"}, {}}, samplePreview());
    });
});
UI_PREVIEW("ScopeSheet/later, one folder left out", ui::Size{560, 600}, [] {
    return scopeSheetSample("later", [](SettingsSample& s, bool) {
        s.scope.apply(ScopeModel::Saved{14, {"claude", "cursor"}, {"/tmp"}}, ScopeModel::Saved{14, {"claude", "cursor"}, {"/tmp"}}, samplePreview());
    });
});
UI_PREVIEW("ScopeSheet/no app chosen", ui::Size{560, 600}, [] {
    return scopeSheetSample("no-app", [](SettingsSample& s, bool) {
        s.scope.apply(std::nullopt, ScopeModel::Saved{30, {}, {}}, samplePreview());
    });
});
UI_PREVIEW("ScopeSheet/could not read", ui::Size{560, 600}, [] {
    return scopeSheetSample("failed", [](SettingsSample& s, bool zh) {
        s.scope.apply(std::nullopt, ScopeModel::Saved{7, {"claude"}, {}}, platform::base::Json::object());
        (void)zh;   // the sheet words the failure in its own language
        s.scope.phase.set(ScopeModel::Phase{ScopeModel::Phase::Kind::failed, ScopeModel::Phase::Reason::read, std::nullopt, true});
    });
});

namespace {
VondAgentUseConsent sampleConsent(bool granted) {
    VondAgentUseConsent c;
    c.slowPath = true;
    c.region = "US";
    c.version = "2026-11";
    c.granted = granted;
    c.text["en"] = {"Let a model look at this Mac's screen?",
                    {"When a script can't finish a step, Vond can take a slower path: it sends screenshots of this Mac to a model, "
                     "which tells it where to click.",
                     "Screenshots leave this Mac only for that step, and are not kept.", "You can withdraw this any time in Privacy."},
                    "Agree", "Not now"};
    c.text["zh"] = {"让模型看这台 Mac 的屏幕？", {"脚本走不通时，Vond 可以走一条慢路：把这台 Mac 的截图发给模型，让它告诉 Vond 点哪里。", "截图只为那一步离开这台 Mac，不会保存。", "随时可以在“隐私”里撤回。"},
                    "同意", "以后再说"};
    return c;
}
}  // namespace

UI_PREVIEW("AgentUseConsentSheet/asking", ui::Size{480, 420}, [] {
    return mvInLanguage([](MvLanguage l) {
        auto& s = settingsSample(std::string("consent/") + (l == MvLanguage::zh ? "zh" : "en"));
        return ui::view(AgentUseConsentSheet{&s.consent, sampleConsent(false)});
    });
});
UI_PREVIEW("AgentUseConsentSheet/a grant that did not save", ui::Size{480, 420}, [] {
    return mvInLanguage([](MvLanguage l) {
        const bool zh = l == MvLanguage::zh;
        auto& s = settingsSample(std::string("consent-failed/") + (zh ? "zh" : "en"));
        s.consent.failed = true;
        s.consent.note = std::string(zh ? "没记上，再试一次" : "Not saved. Try again");
        return ui::view(AgentUseConsentSheet{&s.consent, sampleConsent(false)});
    });
});

UI_PREVIEW("AgentUseConsentSheet/no wording to show", ui::Size{480, 420}, [] {
    return mvInLanguage([](MvLanguage l) {
        auto& s = settingsSample(std::string("consent-no-words/") + (l == MvLanguage::zh ? "zh" : "en"));
        auto c = sampleConsent(false);
        c.text.clear();
        return ui::view(AgentUseConsentSheet{&s.consent, c});
    });
});
UI_PREVIEW("AgentUseConsentSheet/long, not read to its end", ui::Size{480, 420}, [] {
    return mvInLanguage([](MvLanguage l) {
        auto& s = settingsSample(std::string("consent-long/") + (l == MvLanguage::zh ? "zh" : "en"));
        auto c = sampleConsent(false);
        for (auto& [lang, w] : c.text)
            for (int i = 0; i < 40; ++i) w.body.push_back(w.body[static_cast<size_t>(i % 3)]);
        return ui::view(AgentUseConsentSheet{&s.consent, c});
    });
});

namespace {
ui::View privacySample(const std::string& name, std::function<void(SettingsSample&, bool)> edit) {
    return mvInLanguage([name, edit](MvLanguage l) {
        const bool zh = l == MvLanguage::zh;
        auto& s = settingsSample("privacy/" + name + (zh ? "/zh" : "/en"));
        edit(s, zh);
        return ui::view(PrivacyTab{&s.nav, &s.scope, s.config.get(), &s.consent, &s.stats, &sampleDefaults(), false});
    });
}
}  // namespace

UI_PREVIEW("PrivacyTab/syncing, Agent Use agreed, statistics on", ui::Size{640, 0}, [] {
    return privacySample("agreed", [](SettingsSample& s, bool) {
        s.scope.apply(ScopeModel::Saved{14, {"claude", "codex"}, {}}, ScopeModel::Saved{14, {"claude", "codex"}, {}}, samplePreview());
        s.consent.consent = sampleConsent(true);
        s.stats.state = VondStatsConsentState::of(true);
    });
});
UI_PREVIEW("PrivacyTab/not syncing yet, consent not given, statistics not saved", ui::Size{640, 0}, [] {
    return privacySample("fresh", [](SettingsSample& s, bool zh) {
        s.scope.apply(std::nullopt, ScopeModel::Saved{7, {"claude", "codex", "cursor"}, {}}, samplePreview());
        s.consent.consent = sampleConsent(false);
        s.consent.note = std::string(zh ? "没有同意。脚本走不通时不请模型" : "Not agreed. When a script can't finish, Vond won't ask a model");
        s.stats.state = VondStatsConsentState::of(false);
        s.stats.unsaved = true;
    });
});
UI_PREVIEW("PrivacyTab/the statistics being read, this Mac not joined", ui::Size{640, 0}, [] {
    return privacySample("reading", [](SettingsSample& s, bool) {
        s.scope.apply(std::nullopt, ScopeModel::Saved{7, {"claude"}, {}}, samplePreview());
        s.stats.state = VondStatsConsentState{VondStatsConsentState::Kind::notJoined, false};
        s.config->autoCover.set(false);   // the cover's delay hides with it
    });
});
