#include <gtest/gtest.h>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Window.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;
namespace cb = platform::appkit::collectionBehavior;

namespace {
bool spacesTestShown(ak::Window* w) {
    auto v = ak::Application::shared().orderedWindows();
    return std::find(v.begin(), v.end(), w) != v.end();
}
}  // namespace

TEST(Spaces, OnlyWindowsThatJoinAllSpacesFollowTheSwitch) {
    t::Stage stage;
    ak::Window plain({0, 0, 300, 200}, ak::styleMask::titled);
    ak::Panel everywhere({400, 0, 200, 200}, ak::styleMask::titled | ak::styleMask::nonactivatingPanel);
    everywhere.collectionBehavior = cb::canJoinAllSpaces | cb::fullScreenAuxiliary;
    ak::Panel noAux({700, 0, 100, 100}, ak::styleMask::nonactivatingPanel);
    noAux.collectionBehavior = cb::canJoinAllSpaces;
    plain.orderFront();
    everywhere.orderFrontRegardless();
    noAux.orderFrontRegardless();
    everywhere.makeKeyWindow();
    t::switchToSpace(2);
    EXPECT_FALSE(spacesTestShown(&plain));
    EXPECT_TRUE(plain.isVisible()) << "still visible, on its own space";
    EXPECT_TRUE(spacesTestShown(&everywhere));
    EXPECT_TRUE(everywhere.isKeyWindow());
    EXPECT_TRUE(spacesTestShown(&noAux));
    EXPECT_EQ(t::click({100, 100}), nullptr) << "nothing of ours at that point on this space";
    t::switchToSpace(3, true);
    EXPECT_TRUE(spacesTestShown(&everywhere)) << "full-screen auxiliary";
    EXPECT_FALSE(spacesTestShown(&noAux));
    t::switchToSpace(1);
    EXPECT_TRUE(spacesTestShown(&plain));
}

TEST(Spaces, MoveToActiveSpaceFollowsTheNextOrderFront) {
    t::Stage stage;
    ak::Window stays({0, 0, 100, 100}, ak::styleMask::titled), moves({200, 0, 100, 100}, ak::styleMask::titled);
    moves.collectionBehavior = cb::moveToActiveSpace;
    stays.orderFront();
    moves.orderFront();
    t::switchToSpace(2);
    stays.orderFront();
    moves.orderFront();
    EXPECT_EQ(stays.space(), 1);
    EXPECT_EQ(moves.space(), 2);
    EXPECT_TRUE(spacesTestShown(&moves));
    EXPECT_FALSE(spacesTestShown(&stays));
}
