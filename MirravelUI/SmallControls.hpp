#pragma once
// Small stateless controls reused by rows, cards and lists: keycap, checkbox, empty state, skeleton lines,
// segmented switch and flow layout.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MirravelUI/Who.hpp"
#include "platform/ui/Layout.hpp"
#include "platform/ui/View.hpp"

namespace mv {

// A keyboard-key glyph on paper or on ink.
struct Keycap {
    std::string key;
    bool onInk = false;
    Keycap(std::string key, bool onInk) : key(std::move(key)), onInk(onInk) {}
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const Keycap&) const = default;
};

struct MvCheckboxMark {
    bool done = false;
    std::optional<Who> author;
    double size = 16;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const MvCheckboxMark&) const = default;
};

struct MvCheckbox {
    bool done = false;
    std::optional<Who> author;
    double size = 16;
    std::optional<std::string> label;
    std::function<void()> toggle;

    static std::string accessibilityValue(bool done, MvLanguage language) {
        return done ? language.pick("已完成", "Done") : language.pick("未完成", "Not done");
    }
    // How far the hit area reaches past the mark on every side.
    static double hitSlack(double size);
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

enum class MvEmptyKind { calm, empty, loading, unavailable };
inline constexpr MvEmptyKind mvEmptyKinds[] = {MvEmptyKind::calm, MvEmptyKind::empty, MvEmptyKind::loading,
                                               MvEmptyKind::unavailable};

struct MvEmptyAction {
    std::string title;
    std::function<void()> run;
};

struct MvEmpty {
    MvEmptyKind kind = MvEmptyKind::empty;
    std::string text;
    double inset = 0;
    std::optional<MvEmptyAction> action;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

struct MvSkeleton {
    int lines = 1;
    explicit MvSkeleton(int lines) : lines(lines < 1 ? 1 : lines) {}
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const MvSkeleton&) const = default;
};

struct SegmentedSwitch {
    struct Option {
        std::string id, label;
    };
    std::vector<Option> options;
    platform::ui::Binding<std::string> selection;
    SegmentedSwitch(std::vector<std::pair<std::string, std::string>> pairs, platform::ui::Binding<std::string> selection);
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

// Children left to right, wrapping onto further lines when the width runs out.
struct FlowLayout : platform::ui::Layout {
    double spacing = 8;
    explicit FlowLayout(double spacing = 8) : spacing(spacing) {}
    platform::ui::Size measure(std::optional<double> width, const std::vector<platform::ui::Size>& sizes) const;
    platform::ui::Size sizeThatFits(const platform::ui::Proposal& p, const platform::ui::LayoutSubviews& subs) const override;
    void placeSubviews(const platform::ui::Rect& bounds, const platform::ui::Proposal& p,
                       const platform::ui::LayoutSubviews& subs) const override;
    std::string name() const override { return "FlowLayout"; }
};
platform::ui::View Flow(std::vector<platform::ui::View> children, double spacing = 8);

}  // namespace mv
