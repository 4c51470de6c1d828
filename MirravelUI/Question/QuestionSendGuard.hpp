#pragma once
// One answer per look of an item. A control's action runs with the values of the draw it was made in, so two
// presses before the owner has redrawn the item (or a key and a click in one turn) would both send. The guard is
// view state, read at the moment of the press: the first send spends it, and it is given back only when the item's
// state or busy flag moves on, another item takes its place, or a check failed and the person may try again.
// A send belongs to the request's content, not only its id: an action made by a draw of other content (a countdown
// or a check that was running when the command changed under the same id) sends nothing.
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "MirravelUI/Question/QuestionCardActions.hpp"
#include "MirravelUI/Question/QuestionItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class QuestionSendGuard {
public:
    // What the person is asked: the id with the title, command, summary, kind and choices.
    struct Content {
        std::string id;
        std::string title;
        QuestionItem::Kind kind;
        std::vector<QuestionOption> options;
        bool multiple = false;
        bool allowsText = false;
        static Content of(const QuestionItem& item);
        bool operator==(const Content&) const = default;
    };
    // The content, the state and the busy flag: another request in the same place starts afresh.
    using Look = std::tuple<Content, QuestionItem::State, bool>;

    static QuestionSendGuard in(platform::ui::Context& ctx, const QuestionItem& item, bool busy);

    // A key naming the item's exact content: controls that keep state of their own (a countdown) restart when it
    // changes. It costs a pass over the content; a draw asks the guard's key() instead.
    static std::string contentKey(const QuestionItem& item);
    const std::string& key() const { return m_key; }

    // True for the first send of this look; false for every later one until the look changes, and always false
    // once the content the guard was drawn for is no longer the item's.
    bool take() const;
    // Hands the guard back (a check failed or was cancelled, so nothing was sent).
    void release() const;
    // Hands an answer to the owner and gives the guard back when the owner did not take it (a failed hand-off).
    void send(const QuestionCardActions& actions, const std::string& id, const std::vector<std::string>& options,
              const std::optional<std::string>& text) const;
    bool spent() const { return m_spent.get(); }
    // The item still shows the content this guard was drawn for (a check that ends later asks this).
    bool current() const;
    // The view that gives the guard back when the look changes; wrap the component's body in it.
    platform::ui::View watch(const platform::ui::View& content) const;

private:
    struct Shown {
        Content content;
        int epoch = 0;
    };
    QuestionSendGuard(platform::ui::State<bool> spent, std::shared_ptr<Shown> shown, Look look, std::string key)
        : m_spent(std::move(spent)),
          m_shown(std::move(shown)),
          m_epoch(m_shown->epoch),
          m_look(std::move(look)),
          m_key(std::move(key)) {}
    platform::ui::State<bool> m_spent;
    std::shared_ptr<Shown> m_shown;
    int m_epoch = 0;
    Look m_look;
    std::string m_key;
};

}  // namespace mv
