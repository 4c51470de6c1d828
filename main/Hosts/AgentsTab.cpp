#include "main/Hosts/AgentsTab.hpp"

#include <memory>

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "main/Hosts/HostSection.hpp"
#include "main/Hosts/OldHelpersNotice.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Locale.hpp"
#include "platform/loop/Timer.hpp"

namespace mv {
namespace ui = platform::ui;

namespace {

std::string tabPick(const std::string& zh, const std::string& en) { return WordingLanguage::pick(zh, en); }

}  // namespace

const std::vector<std::string>& AgentsTab::agents() {
    static const std::vector<std::string> a{"claude", "codex", "cursor"};
    return a;
}

std::string AgentsTab::toolsHost(const std::string& agent) { return agent == "claude" ? "claude-code" : agent; }

std::optional<std::string> AgentsTab::skillsLine(bool joined, const std::optional<SkillsSync>& s) {
    if (!joined || !s) return std::nullopt;
    if (!s->enabled) return tabPick("Skill 库：同步已关闭", "Skill library: sync is off");
    std::string t;
    if (s->at) {
        const std::string locale = UILanguage::localeFor(WordingLanguage::chinese(), platform::base::Locale::regionCode());
        t = platform::base::Locale::formatSkeleton(*s->at, "jmm", locale, platform::base::TimeZone::current());
    }
    const std::string n = std::to_string(s->count);
    if (s->state == "ok" || s->state == "partial") {
        std::string line = tabPick("Skill 库：" + n + " 个已同步到三家 Agent（" + t + "）",
                                   "Skill library: " + n + " synced to all three agents (" + t + ")");
        if (s->conflicts >= 1) {
            const std::string c = std::to_string(s->conflicts);
            line += tabPick("；" + c + " 个和你自己的 Skill 重名，没有覆盖", "; " + c + " share a name with your own skill and were left alone");
        }
        return line;
    }
    if (s->state == "failed")
        return tabPick("Skill 库：上次同步失败（" + t + "），会自动再试", "Skill library: the last sync failed (" + t + "); it will retry");
    return std::nullopt;
}

void AgentsTab::checkJoined(AgentSetupModel& setup) {
    const bool now = AgentSetupModel::credentialExists();
    if (now != setup.joined.peek()) setup.joined = now;
}

ui::View AgentsTab::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    WordingLanguage speak(zh);
    std::vector<ui::View> sections;
    const bool joined = setup->joined.get();
    SetupNavigator* navigator = nav;
    if (!joined) {
        sections.push_back(ui::Section(ui::View(), {SettingsBanner{tabPick("要记下你安排的事，先让这台 Mac 加入账号",
                                                                           "To keep track of your tasks, this Mac needs to join your account"),
                                                                   std::nullopt,
                                                                   SettingsBannerAction{tabPick("加手机", "Add Phone"), [navigator] {
                                                                                            navigator->page = SetupPage::overview;
                                                                                            navigator->pairing.start();
                                                                                        }},
                                                                   std::nullopt}})
                               .accessibilityIdentifier("join-gate"));
    }
    // A status refresh that failed belongs to no host: said once here, not under each.
    if (const auto& e = hooks->error.get(); e && e->agent.empty()) {
        sections.push_back(ui::Section(ui::View(), {ui::Text(e->message).font(ui::Font::callout()).foregroundColor(MvColor::risk())
                                                        .textSelection(true).fixedSize(false, true)
                                                        .accessibilityIdentifier("hooks-error")}));
    }
    for (const auto& a : agents()) {
        std::optional<double> seen;
        if (auto it = sync.hooksSeen.find(a); it != sync.hooksSeen.end()) seen = it->second;
        sections.push_back(ui::View(HostSection{hooks, setup->host(toolsHost(a)), joined, a, seen, sync}).id(a));
    }

    std::vector<ui::View> closing;
    if (nav->guidedValue().get()) {
        const bool done = hooks->anyConnected();
        closing.push_back(ui::HStack({ui::Spacer(),
                                      ui::Button(done ? tabPick("完成", "Done") : tabPick("以后再说", "Not Now"), [navigator] {
                                          navigator->advance(SetupPage::agents,
                                                             platform::base::exists(platform::base::joinPath(KernelPaths::supportDir(), "scope.json")));
                                      })
                                          .buttonStyle(done ? ui::ButtonStyle::borderedProminent : ui::ButtonStyle::automatic)
                                          .accessibilityIdentifier("agents-walk")}));
    }
    std::vector<ui::View> footer;
    if (auto line = skillsLine(joined, sync.skills)) footer.push_back(ui::Text(*line).fixedSize(false, true).accessibilityIdentifier("skills-line"));
    footer.push_back(OldHelpersNotice{sync.oldHelpers, zh});
    footer.push_back(ui::Text(tabPick("打开之前，逐个文件给你看 Mirravel 要写的那一段，你确认才写。关掉之前列出要删的几处。Mirravel 不会替你批准任何事。",
                                      "Before a switch turns on you see, file by file, exactly what Mirravel will write, and nothing is "
                                      "written until you confirm; before it turns off you see what will be removed. Mirravel never "
                                      "approves anything for you."))
                         .fixedSize(false, true)
                         .accessibilityIdentifier("agents-explanation"));
    sections.push_back(ui::Section(ui::View(), closing, ui::VStack(ui::HAlign::leading, 6, footer)));

    HooksModel* hooksModel = hooks;
    AgentSetupModel* setupModel = setup;
    return ui::Form(sections)
        .accessibilityIdentifier("agents-tab")
        .task([hooksModel, setupModel](ui::TaskHandle h) {
            if (hooksModel->fixed) return;   // sample models: nothing to ask
            hooksModel->refresh();
            checkJoined(*setupModel);
            auto timer = std::make_shared<platform::loop::Timer>(platform::loop::Timer::repeating(
                kJoinCheckInterval, platform::loop::TimerModes::common, [setupModel] {
                    if (!setupModel->joined.peek()) checkJoined(*setupModel);
                }));
            h.onCancel([timer] { timer->invalidate(); });
        });
}

}  // namespace mv
