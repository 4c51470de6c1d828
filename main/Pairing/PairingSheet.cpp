#include "main/Pairing/PairingSheet.hpp"

#include <cmath>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Accessibility.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Task.hpp"
#include "platform/ui/Context.hpp"

namespace mv {

namespace ui = platform::ui;
using Kind = PairingModel::Phase::Kind;
using SK = PhoneLink::Stage::Kind;
using Action = PairingSheet::Button::Action;

namespace {

std::string sheetPick(bool zh, const std::string& c, const std::string& e) { return zh ? c : e; }

bool waitingStage(const std::optional<PhoneLink::Stage>& s) { return !s || s->is(SK::waitingForPhone); }

}  // namespace

std::optional<std::string> PairingSheet::storeLink() {
    auto link = platform::base::Bundle::main().infoString("MVPhoneAppStoreURL");
    // Only a web page is offered to scan or copy, whatever the build was given.
    if (!link || !link->starts_with("https://") || link->size() <= 8) return std::nullopt;
    return link;
}

int PairingSheet::stepIndex() const {
    const auto& p = pairing->phase.get();
    if (p.is(Kind::approving)) return 1;
    if (!p.is(Kind::claimed)) return 0;
    auto s = pairing->stage();
    if (s && s->is(SK::confirming)) return 2;
    if (s && s->is(SK::ready)) return 3;
    return 1;
}

bool PairingSheet::failedJoin() const {
    auto s = pairing->stage();
    return s && s->is(SK::failed);
}

std::optional<double> PairingSheet::timeInStage() const {
    auto since = pairing->stageSince();
    if (!since) return std::nullopt;
    return pairing->now.get() - *since;
}

std::string PairingSheet::stepLabel(bool zh) const {
    const int n = std::min(stepIndex(), 2) + 1;
    std::string label = zh ? "第 " + std::to_string(n) + " 步，共 3 步" : "Step " + std::to_string(n) + " of 3";
    if (failedJoin()) label += zh ? "，没成功" : ", unsuccessful";
    return label;
}

std::string PairingSheet::readyTitle(bool zh) const {
    auto l = pairing->link();
    if (l && l->name) {
        const std::string name = PairingCode::shownName(*l->name);
        return zh ? "“" + name + "”已连上这台 Mac" : "“" + name + "” is connected to this Mac";
    }
    return sheetPick(zh, "手机已连上这台 Mac", "Your phone is connected to this Mac");
}

std::string PairingSheet::caption(bool zh) const {
    const auto& p = pairing->phase.get();
    switch (p.kind) {
        case Kind::idle:
        case Kind::starting: return "";
        case Kind::showing: {
            std::string expiry;
            if (p.expiresAt) expiry = zh ? "，" + PairingCode::time(*p.expiresAt) + " 前有效" : ", valid until " + PairingCode::time(*p.expiresAt);
            return zh ? "用 iPhone 相机或 Mirravel 扫描这个码" + expiry + "。码里含一次性密钥，不要截图发给别人。"
                      : "Scan this code with your iPhone camera or Mirravel" + expiry +
                            ". It holds a one-time secret; don't share a screenshot of it.";
        }
        case Kind::awaiting:
            if (p.suspicious)
                return sheetPick(zh, "这台手机发来的核对码不是 4 位数字，没法确认是你手里那台。点“不是”，再生成新码重新扫。",
                                 "This phone's check code isn't four digits, so it can't be matched with the phone in your hand. "
                                 "Click Not Mine, then create a new code and scan again.");
            if (p.code)
                return sheetPick(zh, "数字一样，就是你手里那台。不一样，或者你没有扫码，点“不是”。",
                                 "Matching digits mean it's the phone in your hand. If they differ, or you didn't scan, click Not Mine.");
            return sheetPick(zh, "只在新手机第一次配对时确认。手机名称由对方提供。",
                             "Confirm only when pairing a new phone. The phone supplies its own name.");
        case Kind::approving:
            return sheetPick(zh, "通常一两秒。手机上会接着显示进度。", "Usually a second or two. Your phone shows the progress next.");
        case Kind::failed: return p.message;
        case Kind::expired:
            return sheetPick(zh, "配对码只在 10 分钟内有效。生成一个新码再扫。",
                             "Pairing codes last 10 minutes. Create a new one and scan again.");
        case Kind::rejected:
            return sheetPick(zh, "这个码已作废。要配对自己的手机，生成新码再扫。",
                             "This code no longer works. To pair your own phone, create a new code and scan again.");
        case Kind::claimed: break;
    }
    const auto& snap = pairing->snapshot.get();
    if (!snap.daemonRunning)
        return sheetPick(zh, "同步服务没在运行，Vond 正在重启它；恢复后会接着加入。",
                         "The sync service isn't running; Vond is restarting it and joining continues once it's back.");
    if (snap.relay == "offline")
        return sheetPick(zh, "这台 Mac 连不上 Mirravel 服务器，联网后会接着加入。",
                         "This Mac can't reach Mirravel's server; joining continues once it's back online.");
    const auto stage = pairing->stage();
    const auto t = timeInStage();
    const bool stuck = t && *t > kStuckSeconds;
    if (waitingStage(stage))
        return stuck ? sheetPick(zh, "手机还没发来加入请求。确认手机已登录 Mirravel、能联网；手机上如果停在“正在加入”，点“重发”。",
                                 "Your phone hasn't sent its join request. Make sure it's signed in to Mirravel and online; if "
                                 "it's stuck on “Joining”, tap Resend.")
                     : sheetPick(zh, "手机会自动把这台 Mac 加入你的账号，保持手机联网。",
                                 "Your phone adds this Mac to your account by itself; keep it online.");
    switch (stage->kind) {
        case SK::joining: return sheetPick(zh, "通常几秒钟。", "Usually takes a few seconds.");
        case SK::confirming:
            return stuck ? sheetPick(zh, "这台 Mac 已加入账号，但手机还没确认收到。打开手机上的 Mirravel 看一下；它联网后会自动确认。",
                                     "This Mac joined, but your phone hasn't confirmed yet. Open Mirravel on your phone; it "
                                     "confirms once online.")
                         : sheetPick(zh, "手机收到结果后就完成了，不用在 Mac 上操作。",
                                     "Done as soon as your phone gets the result; nothing to do on the Mac.");
        case SK::ready: return sheetPick(zh, "接下来接入 Agent。", "Next: Connect Agents.");
        case SK::failed: {
            // The reason is worded in the sheet's language, whatever the process-wide switch says.
            UILanguage::Override language(zh);
            return PhoneLink::describe(stage->reason, sheetPick(zh, "在手机上点“重试”，它会发一个新的加入码；也可以在这里重新扫码。",
                                                                "Tap Try Again on your phone to send a new join code, or scan again here."));
        }
        case SK::waitingForPhone: break;
    }
    return "";
}

std::vector<PairingSheet::Button> PairingSheet::buttons(bool zh) const {
    using R = ui::ShortcutRole;
    const Button cancel{sheetPick(zh, "取消", "Cancel"), Action::close, R::cancelAction, "pairing-cancel"};
    const Button close{sheetPick(zh, "关闭", "Close"), Action::close, R::cancelAction, "pairing-close"};
    const Button later{sheetPick(zh, "稍后再看", "Check Later"), Action::close, R::cancelAction, "pairing-later"};
    const auto& p = pairing->phase.get();
    switch (p.kind) {
        case Kind::idle:
        case Kind::starting:
        case Kind::showing:
        case Kind::approving: return {cancel};
        case Kind::awaiting: {
            // No default: Return never approves a phone, and a phone that cannot be checked is only refused.
            std::vector<Button> out{{sheetPick(zh, "不是", "Not Mine"), Action::no, std::nullopt, "pairing-not-mine"}};
            if (!p.suspicious) out.push_back({sheetPick(zh, "是我的", "It's Mine"), Action::yes, std::nullopt, "pairing-mine"});
            return out;
        }
        case Kind::failed:
        case Kind::expired:
        case Kind::rejected: return {close, {sheetPick(zh, "生成新码", "New Code"), Action::newCode, R::defaultAction, "pairing-new-code"}};
        case Kind::claimed: break;
    }
    const auto stage = pairing->stage();
    const auto t = timeInStage();
    const bool stuck = t && *t > kStuckSeconds;
    if (waitingStage(stage) || stage->is(SK::joining)) {
        std::vector<Button> out{later};
        if (stuck) out.push_back({sheetPick(zh, "重新扫码", "Scan Again"), Action::newCode, std::nullopt, "pairing-scan-again"});
        return out;
    }
    if (stage->is(SK::confirming)) {
        if (!stuck) return {later};
        return {later, {sheetPick(zh, "先接入 Agent", "Connect Agents Anyway"), Action::proceed, R::defaultAction, "pairing-anyway"}};
    }
    if (stage->is(SK::ready))
        return {close, {sheetPick(zh, "继续：接入 Agent", "Continue: Connect Agents"), Action::proceed, R::defaultAction, "pairing-continue"}};
    return {close, {sheetPick(zh, "重新扫码", "Scan Again"), Action::newCode, R::defaultAction, "pairing-scan-again"}};
}

namespace {

ui::View progress(const std::string& text) {
    return ui::VStack(ui::HAlign::center, 10,
                      {ui::ProgressView(), ui::Text(text).foregroundStyle(ui::ShapeStyle::secondary()).multilineTextAlignment(ui::TextAlignment::center)});
}

ui::View symbol(StateKind kind, const std::string& text) {
    return ui::VStack(ui::HAlign::center, 10,
                      {ui::View(StateGlyph{kind, 48}).accessibilityHidden(),
                       ui::Text(text).font(ui::Font::headline()).multilineTextAlignment(ui::TextAlignment::center)});
}

// A bitmap drawn at a fixed size without interpolation, on white with rounded corners.
ui::View codeTile(const ui::Image& image, double side, double pad, double radius, const std::string& label, const std::string& id) {
    return ui::View(image.resizable().interpolationNone())
        .frame(side, side)
        .padding(pad)
        .background(ui::RoundedRectangle(radius, true).fill(ui::Color::white(1)))
        .accessibilityElement()
        .accessibilityLabel(label)
        .accessibilityAddTraits(ui::AccessibilityTrait::isImage)
        .accessibilityIdentifier(id);
}

}  // namespace

ui::View PairingSheet::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    auto pick = [zh](const std::string& c, const std::string& e) { return zh ? c : e; };
    const auto& phase = pairing->phase.get();
    const auto stage = pairing->stage();
    const int index = stepIndex();
    const bool failed = failedJoin();

    // The step row.
    const char* labelsEn[] = {"Scan", "Join account", "Connected"};
    const char* labelsZh[] = {"扫码", "加入账号", "连上"};
    std::vector<ui::View> steps;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) steps.push_back(ui::Image::system("chevron.right").foregroundStyle(ui::ShapeStyle::tertiary()));
        ui::View marker = i < index    ? ui::View(StateGlyph{StateKind::done, 12})
                          : i == index ? ui::View(StateGlyph{failed ? StateKind::risk : StateKind::run, 12})
                                       : ui::View(ui::Image::system("circle").foregroundStyle(ui::ShapeStyle::tertiary()));
        steps.push_back(ui::HStack(ui::VAlign::center, 4,
                                   {marker, ui::Text(zh ? labelsZh[i] : labelsEn[i])
                                                .foregroundStyle(i <= index ? ui::ShapeStyle::primary() : ui::ShapeStyle::secondary())})
                            .id(i));
    }
    ui::View stepRow = ui::HStack(ui::VAlign::center, 8, steps)
                           .font(ui::Font::callout())
                           .accessibilityElement(ui::AccessibilityChildren::combine)
                           .accessibilityLabel(stepLabel(zh))
                           .accessibilityIdentifier("pairing-steps");

    // The picture.
    ui::View picture;
    switch (phase.kind) {
        case Kind::idle:
        case Kind::starting: picture = progress(pick("正在生成配对码…", "Creating a pairing code…")); break;
        case Kind::showing:
            if (auto image = PairingCode::qrImage(phase.qr))
                picture = codeTile(*image, 196, 12, 12, pick("配对二维码", "Pairing QR code"), "pairing-qr");
            else
                picture = ui::Text(pick("二维码生成失败", "Could not draw the QR code")).foregroundColor(MvColor::risk())
                              .accessibilityIdentifier("pairing-qr-failed");
            break;
        case Kind::awaiting: {
            const std::string name = PairingCode::shownName(phase.name);
            std::vector<ui::View> match{
                ui::Image::system(phase.name.starts_with("iPad") ? "ipad" : "iphone").font(ui::Font::largeTitle()).accessibilityHidden(),
                ui::Text(zh ? name + " 要连这台 Mac" : name + " wants to connect to this Mac")
                    .font(ui::Font::headline())
                    .multilineTextAlignment(ui::TextAlignment::center)
                    .lineLimit(3)
                    .accessibilityIdentifier("pairing-phone")};
            if (phase.suspicious) {
                match.push_back(ui::Text(pick("核对码不对劲", "Suspicious check code"))
                                    .font(ui::Font::title3().weight(ui::Weight::semibold))
                                    .foregroundColor(MvColor::risk())
                                    .accessibilityIdentifier("pairing-suspicious"));
            } else if (phase.code) {
                std::string spaced;
                for (char c : *phase.code) spaced += (spaced.empty() ? "" : " ") + std::string(1, c);
                match.push_back(ui::Text(spaced)
                                    .font(ui::Font::largeTitle().design(ui::Design::monospaced).weight(ui::Weight::semibold))
                                    .accessibilityLabel(pick("核对数字 ", "Check digits ") + spaced)
                                    .accessibilityIdentifier("pairing-digits"));
                match.push_back(ui::Text(pick("你手机上也是这 4 位数吗？", "Does your phone show the same 4 digits?")));
            } else {
                match.push_back(ui::Text(pick("是你的吗？", "Is it yours?")));
            }
            picture = ui::VStack(ui::HAlign::center, 12, match);
            break;
        }
        case Kind::approving:
            picture = progress(zh ? "已确认，正在连上 " + PairingCode::shownName(phase.name) + "…"
                                  : "Confirmed. Connecting " + PairingCode::shownName(phase.name) + "…");
            break;
        case Kind::claimed:
            if (waitingStage(stage)) picture = progress(pick("手机已扫码，等它发来加入请求…", "Scanned. Waiting for your phone's join request…"));
            else if (stage->is(SK::joining)) picture = progress(pick("正在加入你的账号…", "Joining your account…"));
            else if (stage->is(SK::confirming)) picture = progress(pick("已加入账号，等手机确认…", "Joined. Waiting for your phone to confirm…"));
            else if (stage->is(SK::ready)) picture = symbol(StateKind::done, readyTitle(zh));
            else picture = symbol(StateKind::risk, pick("这台 Mac 没能加入账号", "This Mac couldn't join the account"));
            break;
        case Kind::failed: picture = symbol(StateKind::risk, pick("配对没有完成", "Pairing did not complete")); break;
        case Kind::expired: picture = symbol(StateKind::pause, pick("这个码过期了", "This code expired")); break;
        case Kind::rejected: picture = symbol(StateKind::withdrawn, pick("已拒绝，那台手机没有连上", "Rejected. That phone didn't connect.")); break;
    }

    std::vector<ui::View> column{
        ui::Text(pick("用手机添加这台 Mac", "Add this Mac from your phone"))
            .font(ui::Font::title3().weight(ui::Weight::semibold))
            .accessibilityAddTraits(ui::AccessibilityTrait::isHeader)
            .accessibilityIdentifier("pairing-title"),
        stepRow,
        picture.frame(380, 220).accessibilityIdentifier("pairing-picture"),
        ui::Text(caption(zh))
            .foregroundStyle(ui::ShapeStyle::secondary())
            .multilineTextAlignment(ui::TextAlignment::center)
            .fixedSize(false, true)
            .textSelection(true)
            .frame(ui::Frame().maxWidth(420))
            .accessibilityIdentifier("pairing-caption"),
    };
    if (phase.is(Kind::showing)) {
        std::vector<ui::View> store;
        auto link = storeLink();
        if (link)
            if (auto image = PairingCode::qrImage(*link, 88))
                store.push_back(codeTile(*image, 44, 4, 6, pick("App Store 里的 Mirravel", "Mirravel on the App Store"), "pairing-store-qr"));
        store.push_back(ui::Text(pick("手机上还没有 Mirravel？扫码去 App Store", "No Mirravel on your phone yet? Scan for the App Store"))
                            .font(ui::Font::callout())
                            .foregroundStyle(ui::ShapeStyle::secondary()));
        std::vector<std::pair<std::string, std::function<void()>>> menu;
        if (link)
            menu.push_back({pick("拷贝链接", "Copy Link"), [l = *link] {
                                auto& board = platform::appkit::Pasteboard::general();
                                board.clearContents();
                                board.setString(l);
                            }});
        column.push_back(ui::HStack(ui::VAlign::center, 10, store).contextMenu(menu).accessibilityIdentifier("pairing-store"));
    }

    PairingModel* model = pairing;
    auto cont = onContinue;
    auto close = onClose;
    std::vector<ui::View> row{ui::Spacer()};
    for (const auto& b : buttons(zh)) {
        std::function<void()> act;
        switch (b.action) {
            case Action::close: act = [close] { if (close) close(); }; break;
            case Action::newCode: act = [model] { model->start(); }; break;
            // The answer is for the phone this sheet shows: the token drawn with the buttons goes with it.
            case Action::yes: act = [model, token = phase.token] { model->confirm(true, token); }; break;
            case Action::no: act = [model, token = phase.token] { model->confirm(false, token); }; break;
            case Action::proceed: act = [cont] { if (cont) cont(); }; break;
        }
        ui::View button = ui::Button(b.title, act).accessibilityIdentifier(b.id);
        if (b.shortcut) button = button.keyboardShortcut(*b.shortcut);
        row.push_back(button);
    }
    column.push_back(ui::HStack(ui::VAlign::center, 8, row).accessibilityIdentifier("pairing-buttons"));

    // The automatic advance once the phone is ready: announced once per phase, then onContinue after a pause,
    // unless VoiceOver runs or the phase or stage moved meanwhile.
    auto advanced = ctx.state<bool>("advanced", false);
    std::weak_ptr<PairingModel*> handle = model->handle();
    auto advanceIfReady = [model, handle, advanced, cont, zh, sheet = *this]() {
        const auto& p = model->phase.peek();
        auto s = model->stage();
        if (!p.is(Kind::claimed) || !s || !s->is(SK::ready)) return;
        if (advanced.get()) return;
        advanced.set(true);
        platform::appkit::Accessibility::announce(sheet.readyTitle(zh) + (zh ? "。接下来接入 Agent。" : ". Next: Connect Agents."),
                                                  platform::appkit::AnnouncementPriority::high);
        if (platform::appkit::Accessibility::isVoiceOverRunning()) return;
        platform::loop::Task::after(kAdvanceSeconds, [handle, remembered = p, cont] {
            auto self = handle.lock();
            if (!self) return;
            auto now = (*self)->stage();
            if ((*self)->phase.peek() == remembered && now && now->is(SK::ready) && cont) cont();
        }).detach();
    };
    return ui::VStack(ui::HAlign::center, 16, column)
        .padding(20)
        .frame(ui::Frame().width(520))
        .onAppear(advanceIfReady)
        .onChange<std::optional<PhoneLink::Stage>>(stage, [advanceIfReady](const std::optional<PhoneLink::Stage>&) { advanceIfReady(); })
        .onChange<PairingModel::Phase>(phase, [advanceIfReady, advanced](const PairingModel::Phase&) {
            advanced.set(false);
            advanceIfReady();
        })
        .accessibilityIdentifier("pairing-sheet");
}

}  // namespace mv

// ---- Previews

#include <map>
#include <memory>

#include "main/Sync/UILanguage.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

// The sheet at one step, with the texts the model would have made in the preview's language.
struct PairingSheetPreview {
    std::string step;
    ui::View body(ui::Context& ctx) const {
        const bool zh = shellChinese(ctx);
        static auto* models = new std::map<std::string, std::unique_ptr<PairingModel>>();
        auto& slot = (*models)[step + (zh ? "/zh" : "/en")];
        if (!slot) {
            slot = std::make_unique<PairingModel>(PairingModel::Sample{});
            UILanguage::Override language(zh);
            make(*slot, zh);
        }
        return ui::view(PairingSheet{slot.get(), [] {}, [] {}}).background(MvColor::paper());
    }
    void make(PairingModel& m, bool zh) const {
        using P = PairingModel::Phase;
        const double at = 1797292800;   // 2026-12-15 00:00 UTC
        auto claimed = [&](std::optional<PhoneLink::Join> join, double after, bool running = true, std::string relay = "connected") {
            m.phase.set(P::claimed("phone-1", at));
            SyncSnapshot s;
            s.daemonRunning = running;
            s.relay = relay;
            PhoneLink l;
            l.id = "phone-1";
            l.name = zh ? "小林的 iPhone" : "Ada’s iPhone";
            l.pairedAt = at;
            l.join = join;
            s.phones = {l};
            m.snapshot.set(s);
            m.now.set(at + after);
        };
        const std::string phone = zh ? "小林的 iPhone" : "Ada’s iPhone";
        if (step == "looking up") m.phase.set(P::starting());
        else if (step == "code showing")
            m.phase.set(P::showing("mirravel://pair?v=1&code=7f3a9c0e-55b1-4c2e-a1d4-7b9e0c3f2a11&key=Zq8rT2wX", at + 600));
        else if (step == "expired") m.phase.set(P::expired());
        else if (step == "awaiting with a match code") m.phase.set(P::awaiting(phone, "4821", "t"));
        else if (step == "awaiting, an iPad without a code") m.phase.set(P::awaiting("iPad Pro", std::nullopt, "t"));
        else if (step == "suspicious code") m.phase.set(P::awaiting(phone, std::nullopt, "t", true));
        else if (step == "approving") m.phase.set(P::approving(phone));
        else if (step == "waiting for the join request") claimed(std::nullopt, 8);
        else if (step == "stuck waiting at 21 s") claimed(std::nullopt, 21);
        else if (step == "joining") claimed(PhoneLink::Join{"j", "joining", std::nullopt, at + 2, std::nullopt}, 5);
        else if (step == "stuck confirming at 30 s") claimed(PhoneLink::Join{"j", "ok", std::nullopt, at + 2, std::nullopt}, 32);
        else if (step == "paired and ready") claimed(PhoneLink::Join{"j", "ok", std::nullopt, at + 2, at + 4}, 5);
        else if (step == "ready, the sync service down") claimed(PhoneLink::Join{"j", "ok", std::nullopt, at + 2, at + 4}, 5, false);
        else if (step == "join failed") claimed(PhoneLink::Join{"j", "failed", "account_mismatch", at + 2, std::nullopt}, 6);
        else if (step == "rejected") m.phase.set(P::rejected());
        else if (step == "failed") m.take(platform::base::Json{{"error", "pairing_clock_skew"}});
    }
};

ui::View pairingSheetPreview(const char* step) { return ui::view(PairingSheetPreview{step}); }

}  // namespace
}  // namespace mv

UI_PREVIEW("PairingSheet/looking up", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("looking up"); });
UI_PREVIEW("PairingSheet/code showing", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("code showing"); });
UI_PREVIEW("PairingSheet/expired", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("expired"); });
UI_PREVIEW("PairingSheet/awaiting with a match code", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("awaiting with a match code"); });
UI_PREVIEW("PairingSheet/awaiting, an iPad without a code", ui::Size{520, 0},
           [] { return mv::pairingSheetPreview("awaiting, an iPad without a code"); });
UI_PREVIEW("PairingSheet/suspicious code", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("suspicious code"); });
UI_PREVIEW("PairingSheet/approving", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("approving"); });
UI_PREVIEW("PairingSheet/waiting for the join request", ui::Size{520, 0},
           [] { return mv::pairingSheetPreview("waiting for the join request"); });
UI_PREVIEW("PairingSheet/stuck waiting at 21 s", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("stuck waiting at 21 s"); });
UI_PREVIEW("PairingSheet/joining", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("joining"); });
UI_PREVIEW("PairingSheet/stuck confirming at 30 s", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("stuck confirming at 30 s"); });
UI_PREVIEW("PairingSheet/paired and ready", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("paired and ready"); });
UI_PREVIEW("PairingSheet/ready, the sync service down", ui::Size{520, 0},
           [] { return mv::pairingSheetPreview("ready, the sync service down"); });
UI_PREVIEW("PairingSheet/join failed", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("join failed"); });
UI_PREVIEW("PairingSheet/rejected", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("rejected"); });
UI_PREVIEW("PairingSheet/failed", ui::Size{520, 0}, [] { return mv::pairingSheetPreview("failed"); });
