#include "main/Sessions/VondCommandView.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include "MirravelUI/Controls/AppViews.hpp"
#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/Faces/LiveAvatar.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondPhoneReply.hpp"
#include "main/Pairing/VondMacRoster.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Sessions/VondNewTaskMac.hpp"
#include "main/Sessions/VondPickerMenu.hpp"
#include "main/Sessions/VondSearchList.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Timer.hpp"

namespace mv {

namespace ui = platform::ui;
using platform::base::Text;

namespace {
std::string commandViewLastComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto at = p.rfind('/');
    return at == std::string::npos ? p : p.substr(at + 1);
}
}  // namespace

bool VondCommandView::showsHits() const {
    const auto& d = bar->capture.draft.get();
    return bar->mode.get() == VondCommandModel::Mode::note && !bar->waitTarget.get() && !d.started &&
           !Text::trim(d.text).empty();
}

std::vector<VondCommandView::Field> VondCommandView::tabOrder(bool several) {
    std::vector<Field> order{Field::text, Field::agent, Field::folder};
    if (several) order.push_back(Field::mac);
    return order;
}

bool VondCommandView::severalMacs() {
    int macs = 0;
    for (auto& d : VondMacRoster::shared().devices.get())
        if (d.kind == "vond") ++macs;
    return macs > 1;
}

std::string VondCommandView::parkedTitle(const std::string& text) { return Text::graphemePrefix(text, 60); }

bool VondCommandView::possiblySaved(const VondCaptureModel::Draft& d) {
    return !(d.outcome == std::optional<std::string>("rejected") && !d.subtaskID && !d.ideaID);
}

// The members of one body: they read the bar and its models and write the view's focus and pending recovery.
namespace {
// The wait picker's rows take at most the float's tallest body.
constexpr double kWaitRowsHeight = 560;
}  // namespace

namespace {
// A keycap and its label.
ui::View commandHint(const std::string& key, const std::string& label) {
    return ui::HStack(ui::VAlign::center, 5,
                      {VondKeycap{key, false},
                       ui::Text(label).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink2())})
        .fixedSize()
        .accessibilityIdentifier("command-hint-" + key);
}

// The key hints under the line, drawn from what the bar is doing: equal fields draw the same, so typing keeps it.
struct VondCommandFooter {
    bool zh = false;
    bool hand = false;
    bool waiting = false;
    bool started = false;
    bool choose = false;   // hits that the arrows choose among
    bool opens = false;    // a hit is chosen: Return opens it
    bool wait = false;     // a session to wait for
    bool operator==(const VondCommandFooter&) const = default;

    std::string pick(const char* chinese, const char* english) const { return zh ? chinese : english; }

    ui::View noteHints(bool choose, bool waitWord) const {
        std::vector<ui::View> row;
        if (choose) row.push_back(commandHint("↑↓", pick("选", "Choose")));
        row.push_back(commandHint("↩", opens ? pick("打开", "Open") : pick("记下", "Save")));
        row.push_back(commandHint("⌘↩", pick("交给 Agent", "Hand to an agent")));
        if (wait) {
            if (waitWord) row.push_back(commandHint("⇥", pick("等它停下", "When it stops")));
            else
                row.push_back(ui::view(VondKeycap{"⇥", false})
                                  .help(pick("等它停下", "When it stops"))
                                  .accessibilityLabel(pick("等它停下", "When it stops"))
                                  .accessibilityIdentifier("command-hint-⇥"));
        }
        return ui::HStack(ui::VAlign::center, 12, std::move(row)).fixedSize();
    }

    ui::View body(ui::Context&) const {
        std::vector<ui::View> row;
        if (hand) {
            row.push_back(commandHint("⇥", "Agent · " + pick("文件夹", "Folder") + " · Mac"));
            row.push_back(commandHint("⌘↩", pick("发出", "Send")));
        } else if (waiting) {
            row.push_back(commandHint("⇥", pick("选会话", "Choose session")));
            row.push_back(commandHint("↩", pick("等它停下再说", "Say it when it stops")));
        } else if (!started) {
            row.push_back(ui::ViewThatFits({noteHints(choose, true), noteHints(false, true), noteHints(false, false)},
                                           ui::Axis::horizontal));
        }
        row.push_back(ui::Spacer());
        return ui::HStack(ui::VAlign::center, 12, std::move(row)).accessibilityIdentifier("command-footer");
    }
};
}  // namespace

struct VondCommandView::Parts {
    const VondCommandView& view;
    VondCommandModel& bar;
    bool zh;
    ui::State<std::optional<Field>> focus;
    ui::State<std::optional<std::string>> recoveryAction;

    std::string pick(const char* chinese, const char* english) const { return zh ? chinese : english; }

    ui::Binding<bool> focusedOn(Field field) const {
        auto f = focus;
        return ui::Binding<bool>([f, field] { return f.get() == field; },
                                 [f, field](bool on) {
                                     if (on) f.set(field);
                                     else if (f.get() == field) f.set(std::nullopt);
                                 });
    }

    bool canWait() const { return VondPhoneReply::anyTarget(bar.sessions); }

    ui::View input() const {
        const auto& d = bar.capture.draft.get();
        bool waiting = bar.waitTarget.get().has_value();
        bool hand = bar.mode.get() == VondCommandModel::Mode::hand;
        bool enabled = !d.started && !bar.receipt.get();
        auto* model = &bar;
        auto text = ui::Binding<std::string>([model] { return model->capture.draft.get().text; },
                                             [model](std::string t) { model->setText(t); });
        std::string placeholder = waiting ? pick("停下后对它说…", "Say when it stops…") : pick("要做什么…", "What needs doing…");
        bool hits = view.showsHits();
        auto f = focus;
        bool wait = canWait();
        auto keys = [model, hits, hand, f, wait, enabled](const ui::KeyPress& k) {
            bool shift = ui::contains(k.modifiers, ui::EventModifiers::shift);
            if (k.key == ui::KeyEquivalent::upArrow() || k.key == ui::KeyEquivalent::downArrow()) {
                if (!hits) return ui::KeyResult::ignored;
                model->move(k.key == ui::KeyEquivalent::upArrow() ? -1 : 1);
                return ui::KeyResult::handled;
            }
            if (k.key == ui::KeyEquivalent::tab()) {
                if (hand) {
                    f.set(shift ? Field::folder : Field::agent);
                    return ui::KeyResult::handled;
                }
                const auto& draft = model->capture.draft.get();
                if (!enabled || draft.started || model->receipt.get() || !wait) return ui::KeyResult::ignored;
                model->cycleWait(shift ? -1 : 1);
                return ui::KeyResult::handled;
            }
            return ui::KeyResult::ignored;
        };
        std::vector<ui::View> row{
            ui::Image::system(hand ? "arrow.up.circle" : waiting ? "hourglass" : "magnifyingglass")
                .font(ui::Font::system(13, ui::Weight::medium))
                .foregroundColor(MvColor::ink3())
                .frame(ui::Frame().width(18))
                .accessibilityHidden()
                .accessibilityIdentifier("command-icon"),
            ui::TextField(placeholder, text)
                .textFieldStyle("plain")
                .modifier(mvFont(MvTextStyle::body))
                .accessibilityLabel(placeholder)
                .focused(focusedOn(Field::text))
                .onSubmit([model] { model->submit(); })
                .onKeyPress(keys, ui::KeyPhase::down | ui::KeyPhase::repeat)
                .disabled(!enabled)
                .accessibilityIdentifier("command-line")};
        if (bar.search.loading.get() || bar.capture.saving.get())
            row.push_back(ui::ProgressView().controlSize(ui::ControlSize::mini).accessibilityIdentifier("command-busy"));
        return ui::HStack(ui::VAlign::center, 8, std::move(row));
    }

    ui::View waitPicker() const {
        std::vector<ui::View> column{
            ui::Label(pick("等它停下再说", "Say it when it stops"), "hourglass")
                .modifier(mvFont(MvTextStyle::note))
                .fontWeight(ui::Weight::semibold)
                .foregroundColor(MvColor::ink())
                .padding(ui::Edge::horizontal, 4)};
        auto target = bar.waitTarget.get();
        auto* model = &bar;
        // Only the rows in view are made: a Mac with hundreds of running sessions costs the float a screenful.
        auto sessions = std::make_shared<const std::vector<FrontierSession>>(VondPhoneReply::targets(bar.sessions));
        auto row = [sessions, target, model](int i) -> ui::View {
            const auto& s = (*sessions)[size_t(i)];
            bool chosen = target == s.id;
            std::vector<ui::View> lines{ui::Text(s.title)
                                            .modifier(mvFont(MvTextStyle::body))
                                            .fontWeight(ui::Weight::medium)
                                            .foregroundColor(MvColor::ink())
                                            .lineLimit(1)};
            if (auto step = s.currentStep ? s.currentStep : s.step)
                lines.push_back(ui::Text(*step).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink2()).lineLimit(1));
            std::vector<ui::View> label{LiveAvatar(Who::agent(s.agent), StateKind::run, 24),
                                        ui::VStack(ui::HAlign::leading, 2, std::move(lines)), ui::Spacer()};
            if (chosen)
                label.push_back(ui::Image::system("checkmark")
                                    .font(ui::Font::system(11, ui::Weight::semibold))
                                    .foregroundColor(MvColor::ink2())
                                    .accessibilityHidden());
            auto id = s.id;
            return ui::Button(ui::HStack(ui::VAlign::top, 10, std::move(label))
                                  .padding(ui::Edge::horizontal, 8)
                                  .padding(ui::Edge::vertical, 6)
                                  .background(chosen ? MvColor::fill() : ui::Color::clear(), ui::RoundedRectangle(9))
                                  .contentShape(ui::Rectangle()),
                              [model, id] { model->waitTarget.set(id); })
                .buttonStyle(ui::ButtonStyle::plain)
                .accessibilityAddTraits(chosen ? ui::AccessibilityTrait::isSelected : ui::AccessibilityTrait::none)
                .accessibilityIdentifier("wait-row-" + s.id);
        };
        // Many sessions scroll within the height the float gives its body, and Tab brings the chosen one into view.
        if (!sessions->empty()) {
            std::vector<std::string> ids;
            ids.reserve(sessions->size());
            for (auto& s : *sessions) ids.push_back(s.id);
            std::optional<std::string> chosen = target;
            column.push_back(ui::ScrollViewReader([ids = std::move(ids), row, chosen](const ui::ScrollProxy& proxy) {
                                 return ui::ScrollView(ui::LazyVStack(ui::HAlign::leading, 4, ids, row), ui::Axis::vertical, true)
                                     .frame(ui::Frame().maxHeight(kWaitRowsHeight))
                                     .fixedSize(false, true)
                                     .onChange<std::optional<std::string>>(chosen, [proxy](const std::optional<std::string>& id) {
                                         if (id) proxy.scrollTo(*id, ui::UnitPoint::center());
                                     })
                                     .accessibilityIdentifier("wait-rows");
                             }));
        }
        auto* config = view.config ? view.config : &MacConfigModel::shared();
        if (!config->agentUse.get())
            column.push_back(
                ui::VStack(ui::HAlign::leading, 6,
                           {ui::Text(pick("Agent Use 关着，Vond 不能替你打进会话。",
                                          "Agent Use is off, so Vond can't type into the session for you."))
                                .modifier(mvFont(MvTextStyle::note))
                                .foregroundColor(MvColor::ink2())
                                .fixedSize(false, true),
                            ui::Button(pick("打开设置", "Open Settings"), [] { VondNavigation::settings(SetupPage::privacy); })
                                .controlSize(ui::ControlSize::small)
                                .accessibilityIdentifier("wait-open-settings")})
                    .padding(ui::Edge::horizontal, 8)
                    .padding(ui::Edge::top, 4)
                    .accessibilityIdentifier("wait-agent-use-off"));
        return ui::VStack(ui::HAlign::leading, 4, std::move(column)).accessibilityIdentifier("wait-picker");
    }

    ui::View footer() const {
        bool hand = bar.mode.get() == VondCommandModel::Mode::hand;
        bool waiting = bar.waitTarget.get().has_value();
        bool started = bar.capture.draft.get().started;
        bool note = !hand && !waiting && !started;
        return ui::view(VondCommandFooter{zh, hand, waiting, started, note && view.showsHits() && !bar.openableHits(1).empty(),
                                          note && bar.chosen.get().has_value(), note && canWait()});
    }

    // A focusable box with a title: its own look of focus, Tab through the boxes, the arrows step its picker.
    ui::View picker(Field field, const std::string& title, ui::View content, bool several) const {
        bool focused = focus.get() == field;
        auto f = focus;
        auto* model = &bar;
        auto order = tabOrder(several);
        auto keys = [f, field, order, model](const ui::KeyPress& k) {
            if (k.key == ui::KeyEquivalent::tab()) {
                auto at = std::find(order.begin(), order.end(), field);
                long i = at == order.end() ? 0 : at - order.begin();
                long n = static_cast<long>(order.size());
                i = ui::contains(k.modifiers, ui::EventModifiers::shift) ? (i - 1 + n) % n : (i + 1) % n;
                f.set(order[i]);
                return ui::KeyResult::handled;
            }
            int step = 0;
            if (k.key == ui::KeyEquivalent::leftArrow() || k.key == ui::KeyEquivalent::upArrow()) step = -1;
            if (k.key == ui::KeyEquivalent::rightArrow() || k.key == ui::KeyEquivalent::downArrow()) step = 1;
            if (step == 0) return ui::KeyResult::ignored;
            if (field == Field::agent) model->cycleAgent(step);
            else if (field == Field::folder) model->cycleFolder(step);
            return ui::KeyResult::handled;
        };
        const char* ids[] = {"text", "agent", "folder", "mac"};
        return ui::VStack(ui::HAlign::leading, 4,
                          {ui::Text(title).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink3()),
                           std::move(content)})
            .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
            .padding(ui::Edge::horizontal, 8)
            .padding(ui::Edge::vertical, 5)
            .background(focused ? MvColor::fill() : ui::Color::clear(), ui::RoundedRectangle(9))
            .overlay(ui::RoundedRectangle(9).strokeBorder(focused ? MvColor::checked() : ui::Color::clear(), 1))
            .focusable(true, false)
            .focused(focusedOn(field))
            .onKeyPress(keys, ui::KeyPhase::down | ui::KeyPhase::repeat)
            .accessibilityElement(ui::AccessibilityChildren::contain)
            .accessibilityLabel(title)
            .accessibilityIdentifier(std::string("picker-") + ids[static_cast<int>(field)]);
    }

    ui::View pickers() const {
        auto* model = &bar;
        std::vector<ui::View> chips;
        for (auto& a : VondCommandModel::agents()) {
            bool chosen = bar.task.agent.get() == a.id;
            std::string id = a.id;
            auto label = ui::HStack(ui::VAlign::center, 5,
                                    {LiveAvatar(Who::agent(a.id), std::nullopt, 18),
                                     ui::Text(a.label).modifier(mvFont(MvTextStyle::note))})
                             .foregroundColor(chosen ? MvColor::onInk() : MvColor::ink())
                             .padding(ui::EdgeInsets{0, 4, 0, 9})
                             .frame(ui::Frame().height(26))
                             .background(chosen ? MvColor::ink() : MvColor::fill(), ui::Capsule());
            chips.push_back(ui::Button(label, [model, id] { model->task.agent.set(id); })
                                .buttonStyle(ui::ButtonStyle::plain)
                                .accessibilityLabel(a.label)
                                .accessibilityAddTraits(chosen ? ui::AccessibilityTrait::isSelected : ui::AccessibilityTrait::none)
                                .accessibilityIdentifier(std::string("agent-chip-") + a.id)
                                .id(a.id));
        }
        auto folder = bar.task.folder.get();
        auto folders = bar.folders();
        std::string folderLabel = folder.empty() ? pick("选择文件夹…", "Choose folder…") : commandViewLastComponent(folder);
        // The items of the folder menu: every session folder, the current one checked.
        std::vector<VondPickerMenu::Item> items;
        for (auto& path : folders) items.push_back({path, path == folder, [model, path] { model->task.folder.set(path); }});
        auto menu = ui::view(VondPickerMenu{ui::Text(folderLabel)
                                                .modifier(mvFont(MvTextStyle::note))
                                                .foregroundColor(MvColor::ink())
                                                .lineLimit(1),
                                            std::move(items), "folder-menu", folder, pick("文件夹", "Folder"),
                                            folderLabel})
                        .fixedSize()
                        .frame(ui::Frame().height(26))
                        .disabled(folders.empty());
        bool several = severalMacs();
        std::vector<ui::View> column{
            ui::Label(pick("交给 Agent", "Hand to an agent"), "arrow.up.circle")
                .modifier(mvFont(MvTextStyle::note))
                .fontWeight(ui::Weight::semibold)
                .foregroundColor(MvColor::ink())
                .padding(ui::Edge::horizontal, 4),
            picker(Field::agent, "Agent", ui::HStack(ui::VAlign::center, 6, std::move(chips)), several),
            picker(Field::folder, pick("文件夹", "Folder"), menu, several)};
        if (several)
            column.push_back(picker(Field::mac, "Mac",
                                    ui::view(VondNewTaskMac{&VondMacRoster::shared()})
                                        .modifier(mvFont(MvTextStyle::note))
                                        .frame(ui::Frame().height(26)),
                                    several));
        return ui::VStack(ui::HAlign::leading, 6, std::move(column))
            .disabled(bar.task.taskID.get().has_value())
            .accessibilityIdentifier("new-task-pickers");
    }

    // Setting an attempt aside that may already be on the board waits for the person's word in the dialog.
    static void recover(VondCommandModel* model, ui::State<std::optional<Field>> focus,
                        ui::State<std::optional<std::string>> pending, const std::string& action) {
        const auto& d = model->capture.draft.get();
        if (d.started && possiblySaved(d)) {
            pending.set(action);
            return;
        }
        (void)model->capture.setAside(action == "edit");
        focus.set(Field::text);
    }

    // The attempt whose save got no known answer: retry it, look for it on the board, or set it aside.
    ui::View attemptBlock() const {
        const auto& d = bar.capture.draft.get();
        auto* model = &bar;
        auto f = focus;
        auto pending = recoveryAction;
        std::vector<ui::View> column;
        if (possiblySaved(d))
            column.push_back(ui::Text(pick("可能已经保存。重试会核对原来的操作；修改为新快记可能重复保存。",
                                           "It may already be saved. Retry checks the original operation; editing as a "
                                           "new capture may save a duplicate."))
                                 .modifier(mvFont(MvTextStyle::note))
                                 .foregroundColor(MvColor::ink2())
                                 .fixedSize(false, true)
                                 .accessibilityIdentifier("attempt-possibly-saved"));
        auto buttons =
            ui::VStack(ui::HAlign::leading, 6,
                       {ui::HStack({ui::Button(pick("重试", "Retry"), [model] { model->submit(); })
                                        .disabled(d.outcome == std::optional<std::string>("rejected"))
                                        .accessibilityIdentifier("attempt-retry"),
                                    ui::Button(pick("核对已保存内容", "Check saved content"),
                                               [model] { model->capture.checkSaved(); })
                                        .accessibilityIdentifier("attempt-check")}),
                        ui::HStack({ui::Button(pick("修改为新快记", "Edit as new capture"),
                                               [model, f, pending] { recover(model, f, pending, "edit"); })
                                        .accessibilityIdentifier("attempt-edit"),
                                    ui::Button(pick("放弃这次尝试", "Set aside this attempt"),
                                               [model, f, pending] { recover(model, f, pending, "abandon"); })
                                        .accessibilityIdentifier("attempt-abandon")})})
                .controlSize(ui::ControlSize::small)
                .disabled(bar.capture.saving.get());
        column.push_back(std::move(buttons));
        return ui::VStack(ui::HAlign::leading, 8, std::move(column)).accessibilityIdentifier("attempt-block");
    }

    // The attempts set aside, oldest first: choosing one makes it the draft again.
    ui::View capturesToCheck() const {
        const auto& parked = bar.capture.parked.get();
        auto n = std::to_string(parked.size());
        auto* model = &bar;
        // An attempt with no text keeps its item, an empty line that can still be chosen.
        std::vector<VondPickerMenu::Item> items;
        for (auto& attempt : parked)
            items.push_back({parkedTitle(attempt.text), false, [model, op = attempt.operation] { model->capture.resume(op); }});
        std::string label = zh ? "待核对快记（" + n + "）" : "Captures to check (" + n + ")";
        return ui::view(VondPickerMenu{ui::Text(label).modifier(mvFont(MvTextStyle::note)), std::move(items),
                                       "captures-to-check"})
            .fixedSize()
            .disabled(bar.capture.saving.get());
    }

    // What became of the text: the receipt, an error, the no-folder hint, the attempt under way, the
    // attempts set aside.
    std::optional<ui::View> notes() const {
        bool hand = bar.mode.get() == VondCommandModel::Mode::hand;
        const auto& d = bar.capture.draft.get();
        std::optional<std::string> error;
        if (!hand) error = bar.capture.error.get();
        else if (!bar.task.taskID.get()) error = bar.task.status.get();
        bool noFolder = hand && bar.folders().empty();
        bool parked = !hand && !bar.capture.parked.get().empty();
        auto receipt = bar.receipt.get();
        if (!receipt && !error && !d.started && !noFolder && !parked) return std::nullopt;
        std::vector<ui::View> column;
        if (receipt)
            column.push_back(ui::Label(*receipt, "checkmark.circle")
                                 .modifier(mvFont(MvTextStyle::body))
                                 .foregroundColor(MvColor::ink())
                                 .accessibilityIdentifier("command-receipt"));
        if (error) {
            std::function<void()> retry;
            auto* model = &bar;
            if (hand && !d.started) retry = [model] { model->commandReturn(); };
            column.push_back(ui::view(VondErrorLine{*error, retry}).accessibilityIdentifier("command-error"));
        }
        if (noFolder)
            column.push_back(ui::Text(pick("先在宿主中打开一个项目，文件夹会出现在这里。",
                                           "Open a project in its host first. Its folder will appear here."))
                                 .modifier(mvFont(MvTextStyle::note))
                                 .foregroundColor(MvColor::ink2())
                                 .fixedSize(false, true)
                                 .accessibilityIdentifier("command-no-folder"));
        if (d.started) column.push_back(attemptBlock());
        if (parked) column.push_back(capturesToCheck());
        return ui::VStack(ui::HAlign::leading, 8, std::move(column)).accessibilityIdentifier("command-notes");
    }
};

ui::View VondCommandView::body(ui::Context& ctx) const {
    Parts p{*this, *bar, shellChinese(ctx), ctx.state<std::optional<Field>>("focus", std::nullopt),
            ctx.state<std::optional<std::string>>("recoveryAction", std::nullopt)};
    auto* model = bar;
    bool hand = bar->mode.get() == VondCommandModel::Mode::hand;

    std::vector<ui::View> column;
    if (showsHits()) column.push_back(VondSearchList{bar, &VondAsksModel::shared()});
    else if (hand) column.push_back(p.pickers().padding(ui::Edge::horizontal, 6).padding(ui::Edge::vertical, 4));
    else if (bar->waitTarget.get()) column.push_back(p.waitPicker().padding(ui::Edge::horizontal, 6).padding(ui::Edge::vertical, 4));
    else if (idle) column.push_back(idle());
    if (auto notes = p.notes()) column.push_back(notes->padding(ui::Edge::horizontal, 8).padding(ui::Edge::top, 10));
    column.push_back(ui::Divider().foregroundColor(MvColor::hair()).padding(ui::Edge::top, 10));
    column.push_back(p.input()
                         .padding(ui::Edge::horizontal, 8)
                         .frame(ui::Frame().height(30))
                         .background(MvColor::fill(), ui::RoundedRectangle(8))
                         .padding(ui::Edge::horizontal, 8)
                         .padding(ui::Edge::top, 10));
    bool engaged = bar->engaged();
    if (engaged) column.push_back(p.footer().padding(ui::Edge::horizontal, 8).padding(ui::Edge::top, 8));

    auto out = ui::VStack(ui::HAlign::leading, std::move(column));
    // Command-Return works from anywhere in the bar while it is engaged.
    if (engaged)
        out = out.background(ui::Button("", [model] { model->commandReturn(); })
                                 .keyboardShortcut(ui::KeyEquivalent::returnKey(), ui::EventModifiers::command)
                                 .opacity(0)
                                 .accessibilityHidden()
                                 .accessibilityIdentifier("command-return"));
    auto focus = p.focus;
    // The original save may have reached the board: setting the attempt aside waits for a confirmation.
    auto pending = p.recoveryAction;
    bool edit = pending.get() == std::optional<std::string>("edit");
    out = out.confirmationDialog(
        p.pick("原来的保存可能已完成", "The original save may have completed"),
        ui::Binding<bool>([pending] { return pending.get().has_value(); },
                          [pending](bool shown) {
                              if (!shown) pending.set(std::nullopt);
                          }),
        {{edit ? p.pick("修改为新快记", "Edit as new capture") : p.pick("放弃这次尝试", "Set aside this attempt"),
          [model, edit, pending, focus] {
              (void)model->capture.setAside(edit);
              pending.set(std::nullopt);
              focus.set(Field::text);
          }}},
        p.pick("原操作会保留在待核对快记中。这不会撤回已经保存的内容。",
               "The original operation stays in Captures to check. This does not undo anything already saved."));
    out = out.onChange<int>(bar->focusRequest.get(), [focus](const int&) { focus.set(Field::text); })
              .onChange<bool>(hand, [focus](const bool& nowHand) {
                  if (!nowHand) focus.set(Field::text);
              });
    // The new task's result is read every second while the bar is on screen and live.
    bool onScreen = ctx.env(ui::env::windowOnScreen);
    return out.accessibilityIdentifier("command-bar").task(onScreen ? "shown" : "hidden", [model, onScreen](ui::TaskHandle h) {
        if (!onScreen) return;
        auto timer = std::make_shared<platform::loop::Timer>(platform::loop::Timer::repeating(
            1, platform::loop::TimerModes::common, [model, h] {
                if (!h.isCancelled() && model->live) model->task.poll();
            }));
        h.onCancel([timer] { timer->invalidate(); });
    });
}

}  // namespace mv

// ---- Previews

#include "main/Sessions/SessionSamples.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

enum class CommandPreviewState { empty, typing, waiting, hand, refused, receipt, attempt };

struct CommandPreviewModels {
    LocalSessionsModel sessions;
    VondCaptureModel capture{false};
    VondCommandModel bar{capture, sessions};
    CommandPreviewModels(CommandPreviewState state, bool zh) {
        double now = platform::loop::Clock::current().now();
        auto list = SessionSamples::everyState(now * 1000, zh);
        sessions.snapshot.set(FrontierSnapshot{now * 1000, list});
        sessions.now.set(now);
        // No search of the sync service from a picture.
        bar.live = false;
        switch (state) {
        case CommandPreviewState::empty: break;
        case CommandPreviewState::typing: {
            bar.setText(zh ? "登录" : "login");
            VondSearch::Hit session{list[1].id, "session", list[1].title, "", std::nullopt, list[1].id};
            VondSearch::Hit sitrep{"sr1", "sitrep", zh ? "周一简报" : "Monday sitrep",
                                   zh ? "登录跳转修好了，测试通过" : "The login redirect is fixed, tests pass"};
            VondSearch::Hit gone{"s9", "session", zh ? "旧的登录会话" : "An older login session", "", std::nullopt,
                                 std::string("codex:gone")};
            bar.search.hits.set({session, sitrep, gone});
            bar.chosen.set(1);
            break;
        }
        case CommandPreviewState::waiting:
            bar.setText(zh ? "完成后顺便更新 README" : "When you're done, update the README too");
            bar.waitTarget.set(list[1].id);
            break;
        case CommandPreviewState::hand:
            bar.setText(zh ? "给设置页加上深色模式" : "Add a dark mode to the settings page");
            bar.hand();
            bar.task.agent.set("claude-code");
            break;
        case CommandPreviewState::refused:
            bar.setText(zh ? "给设置页加上深色模式" : "Add a dark mode to the settings page");
            bar.hand();
            bar.task.status.set(std::string(zh ? "文件夹已不可用，请重新选择。" : "This folder is unavailable. Choose it again."));
            break;
        case CommandPreviewState::receipt:
            bar.receipt.set(std::string(zh ? "放进 收件箱" : "Added to Inbox"));
            break;
        case CommandPreviewState::attempt: {
            VondCaptureModel::Draft d;
            d.text = zh ? "周五前把发布说明发给设计" : "Send the release notes to design by Friday";
            d.started = true;
            d.outcome = "unknown";
            capture.draft.set(d);
            capture.error.set(std::string(zh ? "同步服务没有及时回答，请重试。" : "The sync service did not answer in time. Try again."));
            VondCaptureModel::Draft older;
            older.text = zh ? "问一下账单页的文案" : "Ask about the billing page copy";
            older.started = true;
            capture.parked.set({older});
            break;
        }
        }
    }
};

struct CommandPreview {
    CommandPreviewState state;
    ui::View body(ui::Context& ctx) const {
        bool zh = shellChinese(ctx);
        static std::map<std::pair<int, bool>, std::unique_ptr<CommandPreviewModels>> models;
        auto& m = models[{static_cast<int>(state), zh}];
        if (!m) m = std::make_unique<CommandPreviewModels>(state, zh);
        return ui::view(VondCommandView{&m->bar,
                                        [zh] {
                                            return ui::Text(zh ? "（浮窗的列表）" : "(the float's lists)")
                                                .modifier(mvFont(MvTextStyle::note))
                                                .foregroundColor(MvColor::ink3())
                                                .padding(8);
                                        }})
            .padding(ui::Edge::vertical, 10)
            .padding(ui::Edge::horizontal, 8)
            .background(MvColor::paper());
    }
};

}  // namespace
}  // namespace mv

UI_PREVIEW("VondCommandView/empty", ui::Size{340, 0}, [] { return ui::view(mv::CommandPreview{mv::CommandPreviewState::empty}); });
UI_PREVIEW("VondCommandView/typing with hits", ui::Size{340, 0},
           [] { return ui::view(mv::CommandPreview{mv::CommandPreviewState::typing}); });
UI_PREVIEW("VondCommandView/choosing a wait", ui::Size{340, 0},
           [] { return ui::view(mv::CommandPreview{mv::CommandPreviewState::waiting}); });
UI_PREVIEW("VondCommandView/new-task pickers", ui::Size{340, 0},
           [] { return ui::view(mv::CommandPreview{mv::CommandPreviewState::hand}); });
UI_PREVIEW("VondCommandView/new task refused", ui::Size{340, 0},
           [] { return ui::view(mv::CommandPreview{mv::CommandPreviewState::refused}); });
UI_PREVIEW("VondCommandView/receipt", ui::Size{340, 0},
           [] { return ui::view(mv::CommandPreview{mv::CommandPreviewState::receipt}); });
UI_PREVIEW("VondCommandView/attempt under way", ui::Size{340, 0},
           [] { return ui::view(mv::CommandPreview{mv::CommandPreviewState::attempt}); });
