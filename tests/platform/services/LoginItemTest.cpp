#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/services/LoginItem.hpp"

namespace svc = platform::services;
namespace b = platform::base;

namespace {
struct LoginBundle {
    std::string path;
    explicit LoginBundle(const std::string& name) : path(b::Places::home() + "/Apps/" + name) {
        b::makeDirs(path + "/Contents/MacOS");
        b::writeAtomic(path + "/Contents/MacOS/mirravel-vond", "#!/bin/sh\n", 0755);
    }
    ~LoginBundle() { b::removeTree(path); }
};
}  // namespace

TEST(LoginItem, TheAutostartEntryIsWrittenReadBackAndRemoved) {
    svc::testing::reset();
    LoginBundle bundle("Test $\"quote\" 50%.app");
    svc::LoginItem item("app.test.login", bundle.path);
    EXPECT_EQ(item.entryPath(), b::Places::configHome() + "/autostart/app.test.login.desktop");
    b::remove(item.entryPath());
    EXPECT_EQ(item.status(), svc::LoginItemStatus::notRegistered);
    std::string error;
    svc::testing::failRegistrations(1, "Operation not permitted");
    EXPECT_FALSE(item.registerService(&error));
    EXPECT_EQ(error, "Operation not permitted");
    EXPECT_EQ(item.status(), svc::LoginItemStatus::notRegistered);
    EXPECT_TRUE(item.registerService(&error)) << error;
    EXPECT_EQ(item.status(), svc::LoginItemStatus::enabled);
    EXPECT_EQ(svc::testing::registrationCalls(), 2);
    auto text = b::readFile(item.entryPath()).value_or("");
    EXPECT_NE(text.find("Exec=\"" + b::Places::home() + "/Apps/Test \\\\$\\\\\"quote\\\\\" 50%%.app/Contents/MacOS/mirravel-vond\""),
              std::string::npos)
        << text;
    EXPECT_EQ(b::mode(item.entryPath()), std::optional<mode_t>(0600));
    // Turned off in the desktop's own settings.
    b::writeAtomic(item.entryPath(), text + "Hidden=true\n", 0600);
    EXPECT_EQ(item.status(), svc::LoginItemStatus::notRegistered);
    EXPECT_TRUE(item.registerService(&error)) << "turning it on again writes the entry anew";
    EXPECT_EQ(item.status(), svc::LoginItemStatus::enabled);
    svc::testing::setRequiresApproval(true);
    EXPECT_EQ(item.status(), svc::LoginItemStatus::requiresApproval);
    svc::testing::setRequiresApproval(false);
    b::remove(bundle.path + "/Contents/MacOS/mirravel-vond");
    EXPECT_EQ(item.status(), svc::LoginItemStatus::notFound) << "the application is gone";
    EXPECT_TRUE(item.unregisterService(&error));
    EXPECT_EQ(item.status(), svc::LoginItemStatus::notRegistered);
    EXPECT_FALSE(item.unregisterService(&error));
    EXPECT_EQ(error, "The login item isn't registered.");
    svc::testing::reset();
}

TEST(LoginItem, WhatStandsAtTheEntryIsNeverWrittenOverUnlessItIsAFile) {
    svc::testing::reset();
    LoginBundle bundle("Vond.app");
    svc::LoginItem item("app.test.login.odd", bundle.path);
    auto path = item.entryPath();
    b::makeDirs(b::dirName(path));
    auto elsewhere = b::Places::home() + "/elsewhere.desktop";
    b::writeAtomic(elsewhere, "[Desktop Entry]\nExec=/bin/true\n");
    struct Case {
        const char* name;
        std::function<void()> lay;
    } cases[] = {
        {"a link", [&] { ::symlink(elsewhere.c_str(), path.c_str()); }},
        {"a FIFO", [&] { ::mkfifo(path.c_str(), 0600); }},
        {"a folder", [&] { b::makeDirs(path); }},
    };
    for (auto& c : cases) {
        c.lay();
        std::string error;
        EXPECT_FALSE(item.registerService(&error)) << c.name;
        EXPECT_FALSE(item.unregisterService(&error)) << c.name;
        EXPECT_EQ(item.status(), svc::LoginItemStatus::notFound) << c.name << ", without waiting";
        EXPECT_EQ(b::readFile(elsewhere), std::optional<std::string>("[Desktop Entry]\nExec=/bin/true\n")) << c.name;
        b::removeTree(path);
        b::remove(path);
    }
    // Entries as a person or another tool may have edited them.
    std::string ours = item.executablePath();
    struct Entry {
        std::string text;
        svc::LoginItemStatus status;
    } entries[] = {
        {"[Desktop Entry]\nExec=" + ours + " --flag\n", svc::LoginItemStatus::enabled},
        {"[Desktop Entry]\nExec = \"" + ours + "\" %U\n", svc::LoginItemStatus::enabled},
        {"[Desktop Entry]\nExec=" + b::dirName(ours) + "/../MacOS/mirravel-vond\n", svc::LoginItemStatus::enabled},
        {"[Desktop Entry]\nExec=/bin/true --flag\n", svc::LoginItemStatus::notFound},
        {"[Desktop Entry]\nExec=\"/bin/tr\\\\ue\"\n", svc::LoginItemStatus::notFound},
        {"[Desktop Entry]\nExec=/bin/sh -c " + ours + "\n", svc::LoginItemStatus::notFound},
        {"[Desktop Entry]\nExec=/no/such/program\n", svc::LoginItemStatus::notFound},
        {"[Desktop Entry]\nExec=\"" + ours + "\n", svc::LoginItemStatus::notFound},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\nExec=" + ours + "\n", svc::LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nHidden=true\nExec=" + ours + "\n", svc::LoginItemStatus::notRegistered},
        {"[Other]\nExec=" + ours + "\n", svc::LoginItemStatus::notFound},
        {"", svc::LoginItemStatus::notFound},
        {std::string(70 << 10, '#') + "\n[Desktop Entry]\nExec=" + ours + "\n", svc::LoginItemStatus::notFound},
    };
    for (auto& e : entries) {
        b::writeAtomic(path, e.text, 0600);
        EXPECT_EQ(item.status(), e.status) << e.text.substr(0, 200);
    }
    b::remove(path);
    b::remove(elsewhere);
}

TEST(LoginItem, ExecValuesQuoteAndUnquote) {
    for (std::string p : {"/a/b", "/a b/c", "/x$y`z\\w\"q", "/50%/run"}) {
        auto v = svc::desktopExecValue(p);
        ASSERT_TRUE(v) << p;
        // Undo the string escape of the file format, then read the field back.
        std::string unescaped;
        for (size_t i = 0; i < v->size(); ++i) unescaped += ((*v)[i] == '\\' && i + 1 < v->size()) ? (*v)[++i] : (*v)[i];
        EXPECT_EQ(svc::desktopExecProgram(unescaped), std::optional<std::string>(p)) << *v;
    }
    EXPECT_EQ(svc::desktopExecValue("/a\nb"), std::nullopt);
    EXPECT_EQ(svc::desktopExecValue(std::string("/a\x1b") + "b"), std::nullopt);
}
