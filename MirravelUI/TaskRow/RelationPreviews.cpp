// Pictures of the relation list, the map in both its forms and its sheet, in both languages.
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/TaskRow/RelationGraph.hpp"
#include "MirravelUI/TaskRow/RelationList.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

RelationNode relationSampleThis(MvLanguage l) {
    return {"login", l.pick("修好登录页", "Fix the login page"), StateKind::run, {Who::claude(), Who::codex()}};
}

std::vector<RelationItem> relationSampleItems(MvLanguage l, size_t count) {
    using G = RelationItem::Group;
    std::vector<RelationItem> all{
        {"a1", G::after, l.pick("登录后的欢迎页", "Welcome page after sign-in"), StateKind::wait, {Who::cursor()}},
        {"f1", G::from, l.pick("登录按钮失灵", "Login button does nothing"), StateKind::done, {Who::claude()}},
        {"s1", G::split, l.pick("表单校验", "Form checks"), StateKind::run, {Who::codex()}},
        {"s2", G::split, l.pick("错误提示的文案", "Wording of the error messages"), StateKind::you},
        {"f2", G::from, l.pick("旧的会话过期问题", "Old session expiry bug"), StateKind::run, {},
         RelationItem::MergeTarget{"login-old", l.pick("会话管理", "Session handling")}},
        {"a2", G::after, l.pick("记住我", "Remember me"), StateKind::pause},
        {"s3", G::split, l.pick("密码强度提示", "Password strength hint"), StateKind::withdrawn},
        {"a3", G::after, l.pick("两步验证", "Two-step sign-in"), StateKind::fail, {Who::claude(), Who::cursor()}},
    };
    if (count < all.size()) all.erase(all.begin() + long(count), all.end());
    return all;
}

struct RelationSample {
    enum class Kind { graph, list, listOwnsGraph, sheet } kind = Kind::graph;
    size_t count = 8;
    ui::View body(ui::Context& ctx) const {
        MvLanguage l = ctx.env(mvLanguage);
        auto items = relationSampleItems(l, count);
        auto noop = [](const std::string&) {};
        switch (kind) {
        case Kind::graph: return ui::View(RelationGraph(relationSampleThis(l), items, noop)).padding(20).background(MvColor::paper());
        case Kind::list: return ui::View(RelationList(items, relationSampleThis(l), noop, [] {})).modifier(mvCard()).padding(12);
        case Kind::listOwnsGraph: return ui::View(RelationList(items, std::nullopt, noop)).modifier(mvCard()).padding(12);
        case Kind::sheet: return RelationGraphSheet{relationSampleThis(l), items, noop, [] {}};
        }
        return ui::EmptyView();
    }
};

}  // namespace

UI_PREVIEW("RelationGraph/three columns", ui::Size{640, 0}, [] { return ui::view(RelationSample{}); });
UI_PREVIEW("RelationGraph/stacked", ui::Size{430, 0}, [] { return ui::view(RelationSample{}); });
UI_PREVIEW("RelationGraph/only earlier tasks", ui::Size{640, 0}, [] { return ui::view(RelationSample{RelationSample::Kind::graph, 2}); });
UI_PREVIEW("RelationGraph/alone", ui::Size{640, 0}, [] { return ui::view(RelationSample{RelationSample::Kind::graph, 0}); });
UI_PREVIEW("RelationGraphSheet/sheet", ui::Size{640, 0}, [] { return ui::view(RelationSample{RelationSample::Kind::sheet}); });
UI_PREVIEW("RelationList/with map button", ui::Size{460, 0}, [] { return ui::view(RelationSample{RelationSample::Kind::list, 5}); });
UI_PREVIEW("RelationList/narrow, no map", ui::Size{380, 0}, [] {
    return ui::view(RelationSample{RelationSample::Kind::listOwnsGraph, 3});
});
UI_PREVIEW("RelationList/own map sheet", ui::Size{700, 720}, [] {
    return ui::view(RelationSample{RelationSample::Kind::listOwnsGraph, 8});
}, [](ui::Host& h) { h.tap(ui::byId("relation-view-map")); });

}  // namespace mv
