#include "main/Shell/HelpView.hpp"

#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/State/MirravelMark.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/NodeLocator.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/base/Files.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
constexpr const char* kFixedRuntime = "/Applications/Mirravel Vond.app/Contents/Helpers/node";
constexpr const char* kFixedScript = "/Applications/Mirravel Vond.app/Contents/Resources/payload/mcp/src/cli.mjs";
}  // namespace

std::string HelpView::shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

HelpView::Command HelpView::command() {
    Command c{kFixedRuntime, kFixedScript};
    auto payload = KernelPaths::payloadDir();
    auto package = KernelPaths::packageDir();
    bool inPayload = payload && package.rfind(*payload, 0) == 0;
    if (!inPayload) return c;
    if (auto node = NodeLocator::find()) c.runtime = *node;
    auto parent = package.substr(0, package.find_last_of('/'));
    c.script = parent + "/mcp/src/cli.mjs";
    return c;
}

std::string HelpView::Command::text() const { return shellQuoted(runtime) + " " + shellQuoted(script) + " help"; }

std::vector<std::string> HelpView::Command::missing() const {
    std::vector<std::string> out;
    for (auto* p : {&runtime, &script})
        if (p->empty() || !platform::base::isRegular(*p)) out.push_back(*p);
    return out;
}

bool HelpView::copyCommand() {
    auto c = command();
    if (!c.missing().empty()) return false;
    auto& pb = platform::appkit::Pasteboard::general();
    pb.clearContents();
    return pb.setString(c.text());
}

ui::View HelpView::header(const std::string& title) {
    return ui::Text(title)
        .font(ui::Font::system(13, ui::Weight::semibold))
        .foregroundColor(MvColor::ink())
        .accessibilityAddTraits(ui::AccessibilityTrait::isHeader);
}

ui::View HelpView::line(const std::optional<std::string>& key, const std::string& text) {
    // A key wider than the column keeps to one line and reaches into the margin.
    ui::View cap = key ? ui::View(AppKeycap{*key}).fixedSize() : ui::ColorView(ui::Color::clear()).frame(1, 1);
    return ui::HStack(ui::VAlign::firstTextBaseline, 10,
                      {cap.frame(ui::Frame().width(64).alignment(ui::Alignment::trailing())),
                       ui::Text(text).font(ui::Font::system(12)).foregroundColor(MvColor::ink2()).fixedSize(false, true)})
        .accessibilityElement(ui::AccessibilityChildren::combine);
}

ui::View HelpView::section(const std::string& title, const std::vector<Line>& lines) {
    std::vector<ui::View> rows{header(title)};
    for (auto& l : lines) rows.push_back(line(l.key, l.text));
    return ui::VStack(ui::HAlign::leading, 8, std::move(rows));
}

ui::View HelpView::content(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    auto T = [zh](const char* z, const char* e) { return std::string(zh ? z : e); };
    auto L = [&](std::optional<std::string> key, const char* z, const char* e) { return Line{std::move(key), T(z, e)}; };
    std::vector<ui::View> blocks;

    blocks.push_back(ui::VStack(
        ui::HAlign::leading, 4,
        {ui::HStack(ui::VAlign::center, 8,
                    {MirravelMark::make(20, std::nullopt, false, true),
                     ui::Text(T("Mirravel Vond 使用说明", "Using Mirravel Vond"))
                         .font(ui::Font::system(20, ui::Weight::bold))
                         .foregroundColor(MvColor::ink())
                         .accessibilityAddTraits(ui::AccessibilityTrait::isHeader)}),
         ui::Text(T("Vond 在 Claude、Codex、Cursor 旁边替你看着、替你记着，把对的窗口带到前面。你在桌前时它几乎不出声，你走开时它替你守着。",
                    "Vond sits beside Claude, Codex and Cursor, keeps an eye on them and keeps track for you, and brings the right window forward. While you're at the desk it stays nearly silent; while you're away it keeps watch."))
             .font(ui::Font::system(12))
             .foregroundColor(MvColor::ink2())
             .fixedSize(false, true)}));

    blocks.push_back(section(
        T("菜单栏和浮窗", "The menu bar and the float"),
        {L({}, "菜单栏的标旁边是需要你的件数，按请求算；全安静时只有标，读不到最新状态时标变淡。",
           "Beside the mark in the menu bar is how many requests need you; when all is quiet there's just the mark, and it dims when the latest status can't be read."),
         L("⌃⌥⌘F", "点标或按这个键开关浮窗：最前面一张需要你的卡，下面是在飞的会话。点一行就到那个 App 的窗口；右键一行看它还能做什么。点别处或按 Esc 收起；拖出来放到别处就钉住。",
           "Click the mark or press this for the float: the first card that needs you, then the sessions in flight. Click a row to go to that app's window; right-click it for what else it can do. Click elsewhere or press Esc to close; drag it out to pin it."),
         L("⌃⌥⌘Space", "浮窗底部那一行：在任何 App 里按它，浮窗出来、光标已在行里。打字就同时搜事、会话和你说过的话；回车记下，⌘↩ 交给 Agent，⇥ 选 Agent、文件夹和 Mac。Esc 收起，焦点回到原来的 App。",
           "The line at the float's foot: press this in any app and the float opens with the cursor in it. Typing searches tasks, sessions and things you've said; Return notes it down, ⌘↩ hands it to an agent, ⇥ picks the agent, folder and Mac. Esc closes it and focus goes back.")}));

    blocks.push_back(section(
        T("Agent 问了", "When an agent asks"),
        {L({}, "提问面板贴着那个 App 的窗口出来，不抢焦点；和手机上是同一张卡。点一下就发出，没有倒计时；一组题答一题发一题。",
           "The question panel appears beside that app's window without taking focus; it's the same card as on your phone. One click sends, with no countdown; in a set, each answer goes as you give it."),
         L("⌘1–⌘9", "选第几个答案", "Pick the nth answer"), L("⌘↩", "发送或允许", "Send or allow"),
         L("Esc", "稍后再答：它留在浮窗最上面", "Answer later: it stays at the top of the float"),
         L({}, "Vond 只转交 Agent 本来就会问的审批，从不替你批准。",
           "Vond only passes on approvals the agent would ask for anyway, and never approves anything for you.")}));

    blocks.push_back(section(
        "Zuli",
        {L({}, "桌上的一张脸。别的 Agent 做完了、停下了、需要你时，她说一句；点那句到那个会话的窗口。Vond 替你动这台 Mac 时，她写着在做什么，旁边一个“停”。",
           "A face on your desk. When another agent finishes, stops or needs you, she says one line; click it for that session's window. While Vond works this Mac for you she says what it's doing, with Stop beside it."),
         L({}, "不想听进展，或不想看见她：设置 › Zuli。", "To stop the progress lines or hide her: Settings › Zuli.")}));

    blocks.push_back(section(
        T("主窗口", "The main window"),
        {L("⌘0", "两页：简报是每次你走开后发生了什么，成果是这台 Mac 上做出的文件。任务、会话和白板在手机上。",
           "Two pages: Sitreps is what happened each time you were away, Made is the files made on this Mac. Tasks, sessions and Things are on your phone."),
         L("⌘K", "光标放进主窗口顶上的搜索框：搜事、会话和你说过的话，↑↓ 选，回车打开。",
           "Puts the cursor in the search box atop the main window: search tasks, sessions and things you've said, ↑↓ to choose, Return to open.")}));

    blocks.push_back(section(
        T("走开和回来", "Leaving and coming back"),
        {L({}, "Build · Wild · ☾：浮窗和主窗口顶上同一根胶囊。点 Wild 先遮住屏幕，刚遮住的头几秒里按键或点一下回到 Build，遮屏上写着还剩几秒；之后碰一下就锁屏。浮窗定下你走时开着的全部会话。",
           "Build · Wild · ☾: the same capsule atop the float and the main window. Wild covers the screen first; press a key or click in the first few seconds to go back to Build (the cover counts them down), after that a touch locks. The float takes stock of every session open as you leave."),
         L({}, "遮屏上不露任何工作内容，只写 Mirravel Vond 在替你看着这台 Mac；自动遮屏按闲置时间，设置 › 隐私里可以关。",
           "The cover shows no work, only that Mirravel Vond is watching this Mac; automatic covering follows idle time and can be turned off in Settings › Privacy."),
         L({}, "回来时不弹窗：标上一个点，Zuli 说一句你离开了多久、几件需要你；点标就是走时 → 现在的对账。",
           "Coming back pops nothing: a dot on the mark, and Zuli says how long you were away and what needs you; click the mark for then → now.")}));

    blocks.push_back(section(
        T("设置", "Settings"),
        {L("⌘,", "设置是一个独立的窗口，顶上四个标签：概览、Agent、隐私、Zuli。概览是这台 Mac 的状态、手机、版本和系统权限；Agent 每个 App 一个开关，打开前逐个文件给你看 Mirravel 要写的那一段；隐私管同步哪些会话和离开时的遮屏。开关都即时生效。",
           "Settings is a window of its own with four tabs along the top: Overview, Agent, Privacy and Zuli. Overview holds this Mac's status, your phone, the version and the system permissions; Agent has one switch per app and shows, file by file, exactly what Mirravel will write before it does; Privacy covers which sessions sync and the cover while you're away. Every switch applies at once."),
         L({}, "Mac 别合盖、别睡眠：合盖或睡眠时 Mac 做不了事，手机上会显示联系不上。macOS 大约每月再问一次屏幕录制，只有你能点“允许”；设置 › 概览里可以提前确认。",
           "Keep the Mac open and awake: closed or asleep it can't do anything, and your phone shows it unreachable. About monthly macOS asks again about screen recording, and only you can click Allow; confirm it early in Settings › Overview.")}));

    // Trouble: export diagnostics, and the setup script's own help to run in a terminal.
    auto cmd = command();
    auto missing = cmd.missing();
    auto indented = [](ui::View v) { return v.padding(ui::Edge::leading, 74); };
    std::vector<ui::View> trouble{
        header(T("出了问题", "When something goes wrong")),
        line({}, T("记下哪一步、哪家 App、大约几点、你预期什么、实际看到什么；导出诊断包一起发给邀请你测试的人。诊断包里是版本、状态和日志，不含密钥和对话内容。",
                   "Note the step, the app, roughly when, what you expected and what you saw, and send them with exported diagnostics to whoever invited you. Diagnostics hold versions, status and logs, without keys or conversation text.")),
        indented(ui::Button(T("导出诊断包…", "Export Diagnostics…"), [f = onExportDiagnostics] { if (f) f(); })
                     .buttonStyle(InkButtonStyle(false))
                     .accessibilityIdentifier("help-export-diagnostics")),
        line({}, T("排查时可以在终端运行 Vond 自带的 mirravel-mcp；加 --home 指向临时目录就不会碰你真实的配置：",
                   "To troubleshoot, run the mirravel-mcp that comes with Vond in Terminal; with --home pointing at a temporary folder your real settings stay untouched:")),
        indented(ui::Text(cmd.text())
                     .font(ui::Font::system(10.5, ui::Weight::regular, ui::Design::monospaced))
                     .foregroundColor(missing.empty() ? MvColor::ink() : MvColor::ink3())
                     .textSelection(true)
                     .fixedSize(false, true)
                     .accessibilityIdentifier("help-command"))};
    if (!missing.empty()) {
        std::string list;
        for (auto& m : missing) list += (list.empty() ? "" : zh ? "、" : ", ") + (m.empty() ? T("（空）", "(empty)") : m);
        trouble.push_back(indented(ui::Text(T("这台电脑上没有这条命令要用的文件：", "This command can't run here; missing: ") + list)
                                       .font(ui::Font::system(11))
                                       .foregroundColor(MvColor::risk())
                                       .fixedSize(false, true)
                                       .accessibilityIdentifier("help-command-missing")));
    }
    trouble.push_back(indented(ui::Button(T("拷贝命令", "Copy Command"), [] { copyCommand(); })
                                   .buttonStyle(InkButtonStyle(false))
                                   .disabled(!missing.empty())
                                   .accessibilityIdentifier("help-copy-command")));
    blocks.push_back(ui::VStack(ui::HAlign::leading, 8, std::move(trouble)));

    blocks.push_back(section(
        T("退出与卸载", "Leaving and uninstalling"),
        {L({}, "先在设置 › Agent 里把每个 App 的开关关掉，Mirravel 写进去的会逐字节还原；再从菜单退出 Vond，把“应用程序”里的 Mirravel Vond 移到废纸篓。",
           "First switch off each app in Settings › Agent, which puts back what Mirravel wrote byte for byte; then quit Vond from the menu and move Mirravel Vond from Applications to the Trash.")}));

    return ui::VStack(ui::HAlign::leading, 18, std::move(blocks))
        .padding(24)
        .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()));
}

ui::View HelpView::body(ui::Context& ctx) const {
    auto column = content(ctx);
    ui::View page = unscrolled ? column.frame(ui::Frame().width(480))
                               : ui::ScrollView(column, ui::Axis::vertical, true).frame(480, 560);
    return page.background(ui::ColorView(MvColor::paper()).ignoresSafeArea()).environment(mvLanguage, shellLanguage(ctx));
}

UI_PREVIEW("HelpView/whole page", ui::Size{480, 0}, [] { return ui::view(HelpView{[] {}, true}); });
UI_PREVIEW("HelpView/window", ui::Size{480, 560}, [] { return ui::view(HelpView{[] {}, false}); });

}  // namespace mv
