#pragma once
// The building blocks of the accessibility commands: the application element, its windows in scope,
// attribute reads, frames, action names, the visible text of a subtree, labels, the focused text input,
// the window-server windows of a process, the window under a point and background pointer motion.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/JsonFwd.hpp"
#include "platform/desktop/Desktop.hpp"

namespace mv {

using AXElement = platform::desktop::AXElement;
using AXValue = platform::desktop::AXValue;
using Rect = platform::desktop::Rect;
using Point = platform::desktop::Point;

// Several attributes of one element read in one call: the same answers as reading them one by one.
struct AttrBatch {
    std::shared_ptr<const std::vector<std::string>> names;  // shared by the elements of one read
    std::vector<AXValue> values;                             // a value that could not be read is none
    std::optional<AXValue> get(const std::string& name) const;
    const AXValue* find(const std::string& name) const;  // none when it was not read or has no value
    std::optional<std::string> string(const std::string& name) const;
    std::optional<bool> boolean(const std::string& name) const;
    std::string role() const { return string("AXRole").value_or(""); }
    std::optional<Rect> frame() const;  // needs AXPosition and AXSize
    std::string label() const;          // needs the four label attributes
};
AttrBatch axAttrs(const AXElement& element, const std::vector<std::string>& names);
// The same names of several elements, in one call to the desktop.
std::vector<AttrBatch> axAttrsOfEach(const std::vector<AXElement>& elements, const std::vector<std::string>& names);
// The attributes of an element record, and of a label.
const std::vector<std::string>& infoAttributes();

AXElement axApp(const std::string& name);  // fails the run with "app not running: <name>"
std::vector<AXElement> axWindows(const AXElement& app);
std::optional<AXValue> axAttr(const AXElement& element, const std::string& attribute);
// Like axAttr, with the error code of a failed read.
std::optional<AXValue> axAttr(const AXElement& element, const std::string& attribute, int& error);
std::optional<std::string> axString(const AXElement& element, const std::string& attribute);
std::optional<bool> axBool(const AXElement& element, const std::string& attribute);
std::vector<AXElement> axChildren(const AXElement& element);
std::string axRole(const AXElement& element);  // "" when missing
// The values of the names that are texts, in their order.
std::vector<std::string> attributeTexts(const AXElement& element, const std::vector<std::string>& names);
std::optional<Rect> axFrame(const AXElement& element);
std::vector<std::string> axActions(const AXElement& element);
std::string axText(const AXElement& element, int budget = 40, size_t maxLength = 120);
std::string axLabel(const AXElement& element);
std::optional<AXElement> axFocused(const std::string& app);

struct WindowHit {
    uint32_t number = 0;
    Rect bounds;
};
platform::base::Json windows(int32_t pid);
std::optional<WindowHit> windowAt(int32_t pid, Point p);

struct ScrollAmount {
    int32_t horizontal = 0;
    int32_t vertical = 0;
};
bool isChromium(const platform::desktop::RunningApp& app);
std::optional<std::string> backgroundMotion(const platform::desktop::RunningApp& app, const WindowHit& window, Point from,
                                            std::optional<Point> to, std::optional<ScrollAmount> scroll);

// Composer text of a text input: its static texts, one a line, and whether the walk saw all of it.
struct ComposerText {
    std::string text;
    bool complete = false;
};
ComposerText axComposerText(const AXElement& element);
// The element's "AXTitle" when it is a text, else "".
std::string menuTitle(const AXElement& element);

platform::base::Json frameJson(const Rect& r);

// Each element once in a walk. A tree that links back into itself, an application's own fault, would otherwise
// be walked path by path until the walk's limits, which on a cycle means for ever.
class SeenElements {
public:
    bool first(const AXElement& e) { return m_seen.emplace(e.pid, e.id).second; }

private:
    std::set<std::pair<int32_t, std::string>> m_seen;
};

// The element walk: a stack of (element, depth) that starts with the given elements at depth 0 (pushed in their
// order, so the last is examined first). Plain walks push children in their order (the last child comes next);
// ordered walks push them reversed (document order). visit answers false to end the walk; visitLimit 0 = none.
template <class Visit>
void walkElements(const std::vector<AXElement>& start, bool ordered, int depthLimit, size_t visitLimit, Visit visit) {
    std::vector<std::pair<AXElement, int>> stack;
    for (const auto& w : start) stack.emplace_back(w, 0);
    size_t visits = 0;
    SeenElements seen;
    while (!stack.empty()) {
        if (visitLimit && visits >= visitLimit) break;
        auto [e, depth] = stack.back();
        stack.pop_back();
        if (!seen.first(e)) continue;
        ++visits;
        if (!visit(e, depth)) break;
        if (depth < depthLimit) {
            auto kids = axChildren(e);
            if (ordered)
                for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, depth + 1);
            else
                for (const auto& k : kids) stack.emplace_back(k, depth + 1);
        }
    }
}
// The same from the application's windows in scope.
template <class Visit>
void walk(const AXElement& app, bool ordered, int depthLimit, size_t visitLimit, Visit visit) {
    walkElements(axWindows(app), ordered, depthLimit, visitLimit, visit);
}

// Performs the accessibility action, answering its status.
int axPerform(const AXElement& element, const std::string& action);
int axSet(const AXElement& element, const std::string& attribute, const AXValue& value);

}  // namespace mv
