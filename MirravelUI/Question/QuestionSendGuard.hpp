#pragma once
// One answer per look of an item. A control's action runs with the values of the draw it was made in, so two
// presses before the owner has redrawn the item (or a key and a click in one turn) would both send. The guard is
// view state, read at the moment of the press: the first send spends it, and it is given back only when the item's
// state or busy flag moves on, another item takes its place, or a check failed and the person may try again.
#include <string>
#include <tuple>
#include <utility>

#include "MirravelUI/Question/QuestionItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class QuestionSendGuard {
public:
    // The item's id, its state and its busy flag: another request in the same place starts afresh.
    using Look = std::tuple<std::string, QuestionItem::State, bool>;

    static QuestionSendGuard in(platform::ui::Context& ctx, const QuestionItem& item, bool busy);

    // True for the first send of this look; false for every later one until the look changes.
    bool take() const;
    // Hands the guard back (a check failed or was cancelled, so nothing was sent).
    void release() const;
    bool spent() const { return m_spent.get(); }
    // The view that gives the guard back when the look changes; wrap the component's body in it.
    platform::ui::View watch(const platform::ui::View& content) const;

private:
    QuestionSendGuard(platform::ui::State<bool> spent, Look look) : m_spent(std::move(spent)), m_look(std::move(look)) {}
    platform::ui::State<bool> m_spent;
    Look m_look;
};

}  // namespace mv
