#pragma once
// Typed environment keys. A key's default is evaluated on every read; a subtree may override a key.
//
//   inline const ui::EnvKey<bool> onArtwork{"onArtwork", false};
//   inline const ui::EnvKey<Lang> lang{"lang", [] { return Lang::current(); }};      // evaluated per read
//   view.environment(onArtwork, true);   ctx.env(onArtwork)
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include <concepts>

#include "platform/ui/Style.hpp"

namespace platform::ui {

class Environment;

// Marks a key that only component bodies read (through their context), never a plain view's layout or
// drawing: a change of it re-runs only the bodies that read it instead of the whole tree.
struct ReadByBodiesOnly {};

template <class T>
class EnvKey {
public:
    EnvKey(const char* name, T fixedDefault) : m_name(name), m_make([v = std::move(fixedDefault)](const Environment&) { return v; }) {}
    EnvKey(const char* name, T fixedDefault, ReadByBodiesOnly) : EnvKey(name, std::move(fixedDefault)) { m_bodiesOnly = true; }
    template <class F>
        requires std::is_invocable_r_v<T, F>
    EnvKey(const char* name, F make) : m_name(name), m_make([make](const Environment&) { return make(); }) {}
    template <class F>
        requires(std::is_invocable_r_v<T, F, const Environment&> && !std::is_invocable_v<F>)
    EnvKey(const char* name, F make) : m_name(name), m_make(make) {}
    EnvKey(const EnvKey&) = delete;
    EnvKey& operator=(const EnvKey&) = delete;

    const char* name() const { return m_name; }
    T makeDefault(const Environment& env) const { return m_make(env); }
    bool bodiesOnly() const { return m_bodiesOnly; }

private:
    const char* m_name;
    bool m_bodiesOnly = false;
    std::function<T(const Environment&)> m_make;
};

// A persistent list of overrides: copying is cheap and a subtree's change never touches its parent.
class Environment {
public:
    template <class T>
    const T* find(const EnvKey<T>& key) const {
        for (const Entry* e = m_head.get(); e; e = e->next.get())
            if (e->key == &key) return static_cast<const T*>(e->value.get());
        return nullptr;
    }
    template <class T>
    T get(const EnvKey<T>& key) const {
        if (const T* v = find(key)) return *v;
        return key.makeDefault(*this);
    }
    template <class T>
    Environment with(const EnvKey<T>& key, T value) const {
        Environment e;
        e.m_head = std::make_shared<const Entry>(Entry{&key, key.name(), std::make_shared<const T>(std::move(value)),
                                                       equalsFn<T>(), m_head, key.bodiesOnly()});
        return e;
    }
    // Same keys with equal values (values without == compare by identity).
    bool sameAs(const Environment& other) const;
    // The same, except for keys read by bodies only that are not among `read` (the keys a body read).
    bool sameAs(const Environment& other, const std::vector<const void*>& read) const;
    // Entry by entry the same keys in the same order with equal values, except that the values of keys that
    // `ignored` names may differ (keys only drawing reads): every other key reads alike in both. Cheap when the
    // two share their older entries; false, though maybe equal, when the keys stand in another order.
    bool sameEntriesAs(const Environment& other, bool (*ignored)(const void* key)) const;
    bool sharesEntries(const Environment& other) const { return m_head == other.m_head; }
    // The keys whose values differ between the two, each with whether only bodies read it.
    std::vector<std::pair<const void*, bool>> changedKeys(const Environment& other) const;

private:
    struct Entry {
        const void* key;
        const char* name;
        std::shared_ptr<const void> value;
        bool (*equals)(const void*, const void*);
        std::shared_ptr<const Entry> next;
        bool bodiesOnly = false;
    };
    template <class T>
    static bool (*equalsFn())(const void*, const void*) {
        if constexpr (std::equality_comparable<T>)
            return [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); };
        else
            return nullptr;
    }
    std::shared_ptr<const Entry> m_head;
};

enum class Language { zh, en };
enum class ScenePhase { active, inactive, background };
enum class ControlSize { mini, small, regular, large };

namespace env {
// The language the preview runner (and a host) asks views to speak; none = follow the system.
inline const EnvKey<std::optional<Language>> language{"language", std::optional<Language>{}};
inline const EnvKey<ColorScheme> colorScheme{"colorScheme", ColorScheme::light};
inline const EnvKey<bool> reduceMotion{"accessibilityReduceMotion", false};
inline const EnvKey<bool> reduceTransparency{"accessibilityReduceTransparency", false};
inline const EnvKey<DynamicTypeSize> dynamicTypeSize{"dynamicTypeSize", DynamicTypeSize::large};
inline const EnvKey<ScenePhase> scenePhase{"scenePhase", ScenePhase::active};
inline const EnvKey<bool> isEnabled{"isEnabled", true};
inline const EnvKey<ControlSize> controlSize{"controlSize", ControlSize::regular};
inline const EnvKey<Font> font{"font", Font::body()};
inline const EnvKey<ShapeStyle> foreground{"foregroundStyle", [] { return ShapeStyle(Color::primary()); }};
inline const EnvKey<Color> tint{"tint", [] { return Color::accentColor(); }};
inline const EnvKey<std::optional<int>> lineLimit{"lineLimit", std::optional<int>{}};
// Room a toolbar leaves at its leading edge (a window's own buttons stand there when the toolbar is bridged).
inline const EnvKey<double> toolbarLeadingInset{"toolbarLeadingInset", 0.0};
// Whether the window that hosts the tree shows on some screen: false once it is ordered out, miniaturised or
// moved off every screen (a hidden panel keeps its tree, so nothing disappears).
inline const EnvKey<bool> windowOnScreen{"windowOnScreen", true, ReadByBodiesOnly{}};
// Whether the hosting window can be seen: on screen and not wholly covered by others (its occlusion state holds
// "visible"). A tree drawn outside any window (a preview) counts as seen.
inline const EnvKey<bool> windowVisible{"windowVisible", true, ReadByBodiesOnly{}};
}  // namespace env

}  // namespace platform::ui
