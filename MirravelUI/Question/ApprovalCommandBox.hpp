#pragma once
// The command an approval asks to run, readable in full however long it is: it is laid out in rows of a lazy
// stack inside a scroll box of at most 180 pt, so only what is near the screen costs anything; a run of blank
// lines folds into one marker row; every hidden character shows as its escape. Until the end of the command has
// been on screen a cue under the box says that it continues below and how many bytes are not shown yet, and the
// owner is told once the end came on screen (Allow waits for that). A command past kMaxBytes is never seen whole.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/View.hpp"

namespace mv {

struct ApprovalCommandBox {
    // What the box keeps of a command: its first kMaxBytes at most (cut between characters) and its whole size,
    // so a command of many megabytes is not copied whole into every box made of it.
    struct Command {
        Command(const std::string& whole);   // NOLINT: made from the command itself
        Command(const char* whole) : Command(std::string(whole)) {}   // NOLINT
        std::string head;
        size_t size = 0;
        bool whole() const { return head.size() == size; }
    };
    Command command;
    // Called once the end of the command has been on screen.
    std::function<void()> endSeen;
    double maxHeight = kMaxHeight;
    size_t rowBytesAtOnce = kRowBytesAtOnce;   // the rows are made this many bytes of the command at a time

    static constexpr double kMaxHeight = 180;
    // A command longer than this is more than anyone reads in a box: its first part is shown, the cue says why,
    // and its end never counts as seen, so it cannot be allowed from here.
    static constexpr size_t kMaxBytes = 1 << 20;
    // A command up to this size can be laid out whole in one text (well inside what a text view shapes) where
    // a box may grow with it; a longer one goes in rows that scroll.
    static constexpr size_t kWholeBytes = 4096;
    static constexpr int kWholeLines = 100;
    static bool fitsWhole(const std::string& command);
    // A row holds at most this many columns (a wide character counts two), so that a row takes one line of the
    // box and the rows made before the first layout never reach past its bottom.
    static constexpr int kRowColumns = 36;
    // This many blank lines in a row or more fold into one marker row.
    static constexpr int kFoldBlanks = 3;

    // A row is a piece of one line of the command, cut between characters (an escape is never cut).
    struct Row {
        size_t begin = 0;   // where its bytes start in the command
        size_t length = 0;  // how many bytes it shows
        size_t end = 0;     // the command's bytes up to the end of this row (a line's last row takes its line feed)
        int blanks = 0;     // a folded run: how many blank lines it stands for
        bool operator==(const Row&) const = default;
    };
    static std::vector<Row> rows(const std::string& command);
    // Rows are made a part at a time, as far as the person has scrolled and a little further: where the rows
    // made so far end, and whether that is inside a line (its rest is never taken for a blank line).
    struct Scan {
        size_t at = 0;
        bool midLine = false;
    };
    // The rows of at least `budget` more bytes from `scan` (a run of blank lines is finished, a line may be cut
    // between two rows), appended to `out`; scan.at reaches the command's size at its end.
    static void moreRows(std::string_view command, Scan& scan, size_t budget, std::vector<Row>& out);
    static constexpr size_t kRowBytesAtOnce = 64 << 10;
    static constexpr int kRowsAhead = 200;   // rows made past the furthest the person has seen
    // What a row shows: its bytes with every hidden character escaped (a blank row is one space), laid out left
    // to right whatever its first letter.
    static std::string text(const std::string& command, const Row& row);
    // Shown text that holds a right-to-left letter, with a left-to-right mark opening each of its lines: a line
    // whose first letter is Hebrew or Arabic would otherwise be laid out from the right, its parts in another
    // order than they run. The mark is only for the layout; the escaped text keeps none of its own.
    static std::string leftToRight(std::string shown);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
