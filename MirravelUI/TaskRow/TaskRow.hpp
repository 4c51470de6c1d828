#pragma once
// One task or one agent session as a single tappable row, in the taller task layout or the denser session
// layout; SessionRow is the session layout by name, RowStack stacks rows on a card with hairlines.
#include <functional>
#include <vector>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/TaskRow/TaskRowModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct TaskRow {
    enum class Layout { task, session };

    TaskRowModel model;
    bool selected = false;
    Layout layout = Layout::task;
    bool inset = true;   // session layout: its own side margins and the taller top and bottom ones
    std::function<void()> open;

    TaskRow(TaskRowModel model, bool selected = false, Layout layout = Layout::task, bool inset = true,
            std::function<void()> open = {})
        : model(std::move(model)), selected(selected), layout(layout), inset(inset), open(std::move(open)) {}

    static constexpr double taskMinHeight = 64;
    // The summary line of the task layout: the state word in bold and its colour, " · ", the summary with
    // the first occurrence of the emphasis heavier.
    static platform::ui::Text summaryLine(const TaskRowModel& m, MvLanguage language);
    // The session line's status text and its colour token.
    static std::string sessionStatus(const TaskRowModel& m, MvLanguage language);
    static platform::ui::Color sessionStatusColor(const TaskRowModel& m);
    // Whether the session line types out the stream.
    static bool showsStream(const TaskRowModel& m) { return m.live && !m.quoted && m.state == StateKind::run; }

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

private:
    platform::ui::View taskLayout(platform::ui::Context& ctx, MvLanguage lang) const;
    platform::ui::View sessionLayout(platform::ui::Context& ctx, MvLanguage lang) const;
};

struct SessionRow {
    TaskRowModel model;
    bool selected = false;
    bool inset = true;
    std::function<void()> open;

    SessionRow(TaskRowModel model, bool selected = false, bool inset = true, std::function<void()> open = {})
        : model(std::move(model)), selected(selected), inset(inset), open(std::move(open)) {}
    platform::ui::View body(platform::ui::Context&) const {
        return TaskRow(model, selected, TaskRow::Layout::session, inset, open);
    }
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

// Rows keyed by their element's id, a hairline before all but the first, on the library's card.
template <class Data, class Row>
struct RowStack {
    Data data;
    Row row;

    RowStack(Data data, Row row) : data(std::move(data)), row(std::move(row)) {}
    platform::ui::View body(platform::ui::Context&) const {
        namespace ui = platform::ui;
        std::vector<ui::View> kids;
        bool first = true;
        for (const auto& element : data) {
            if (!first)
                kids.push_back(ui::Rectangle().fill(MvColor::hair()).frame(ui::Frame().height(0.5)).padding(ui::Edge::leading, 16));
            first = false;
            kids.push_back(ui::View(row(element)).id(ui::detail::idString(element.id)));
        }
        return ui::VStack(ui::HAlign::leading, 0, std::move(kids)).modifier(mvCard());
    }
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
