#include <gtest/gtest.h>

#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/services/LoginItem.hpp"

namespace svc = platform::services;
namespace b = platform::base;

TEST(LoginItem, RegistrationIsRecordedInTheStandInWorldOnly) {
    svc::testing::reset();
    auto bundle = b::Places::home() + "/Apps/Test.app";
    b::makeDirs(bundle);
    svc::LoginItem item("app.test.login", bundle);
    b::remove(svc::LoginItem::worldPath());
    EXPECT_EQ(item.status(), svc::LoginItemStatus::notRegistered);
    std::string error;
    svc::testing::failRegistrations(1, "Operation not permitted");
    EXPECT_FALSE(item.registerService(&error));
    EXPECT_EQ(error, "Operation not permitted");
    EXPECT_EQ(item.status(), svc::LoginItemStatus::notRegistered);
    EXPECT_TRUE(item.registerService(&error));
    EXPECT_EQ(item.status(), svc::LoginItemStatus::enabled);
    EXPECT_EQ(svc::testing::registrationCalls(), 2);
    EXPECT_FALSE(b::exists(b::Places::configHome() + "/autostart")) << "the person's own session is left alone";
    svc::testing::setRequiresApproval(true);
    EXPECT_EQ(item.status(), svc::LoginItemStatus::requiresApproval);
    svc::testing::setRequiresApproval(false);
    b::removeTree(bundle);
    EXPECT_EQ(item.status(), svc::LoginItemStatus::notFound) << "the application is gone";
    EXPECT_TRUE(item.unregisterService(&error));
    EXPECT_EQ(item.status(), svc::LoginItemStatus::notRegistered);
    EXPECT_FALSE(item.unregisterService(&error));
    EXPECT_EQ(b::mode(svc::LoginItem::worldPath()), std::optional<mode_t>(0600));
    svc::testing::reset();
}
