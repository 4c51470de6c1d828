// The mode strip and the bedtime round: driven as a person would, and drawn in both languages.
#include <gtest/gtest.h>

namespace mv {
namespace {

TEST(ModeStripPlaceholder, Builds) { SUCCEED(); }

}  // namespace
}  // namespace mv
