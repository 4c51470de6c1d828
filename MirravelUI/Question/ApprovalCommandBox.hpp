#pragma once
// The command an approval asks to run, readable in full however long it is: it is laid out in rows of a lazy
// stack inside a scroll box of at most 180 pt, so only what is near the screen costs anything; a run of blank
// lines folds into one marker row; every hidden character shows as its escape. Until the end of the command has
// been on screen a cue under the box says that it continues below and how many bytes are not shown yet, and the
// owner is told once the end came on screen (Allow waits for that).
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/View.hpp"

namespace mv {

struct ApprovalCommandBox {
    std::string command;
    // Called once the end of the command has been on screen.
    std::function<void()> endSeen;

    static constexpr double kMaxHeight = 180;
    // A row holds at most this many columns (a wide character counts two), so that a row takes one line of the
    // box and the rows made before the first layout never reach past its bottom.
    static constexpr int kRowColumns = 36;
    // This many blank lines in a row or more fold into one marker row.
    static constexpr int kFoldBlanks = 3;

    struct Row {
        std::string text;   // escaped, one line
        size_t end = 0;     // the command's bytes up to the end of this row
        int blanks = 0;     // a folded run: how many blank lines it stands for
        bool operator==(const Row&) const = default;
    };
    static std::vector<Row> rows(const std::string& command);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
