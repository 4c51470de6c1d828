// The process lister: the real one finds this test program by its own pid; a missing, failing or hanging one
// gives no list; its lines are parsed as it prints them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/loop/ProcessList.hpp"

namespace loop = platform::loop;

namespace {

std::string processListScript(const std::string& body) {
    char tmpl[] = "/tmp/mv-ps-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/ps";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

struct ListerReset {
    ~ListerReset() { loop::setProcessListerForTesting(""); }
};

TEST(ProcessList, TheRealListerShowsThisProgram) {
    auto list = loop::listProcesses();
    ASSERT_TRUE(list);
    bool found = false;
    for (auto& p : *list)
        if (p.pid == getpid()) found = !p.command.empty() && p.command[0] == ' ';
    EXPECT_TRUE(found);
}

TEST(ProcessList, LinesAreParsedAsPrinted) {
    struct Case {
        std::string text;
        std::vector<loop::ListedProcess> want;
    };
    for (const auto& k : std::vector<Case>{
             {"    1 /sbin/init\n  42 node /a b/cli.mjs /x.running.json\n",
              {{1, " /sbin/init"}, {42, " node /a b/cli.mjs /x.running.json"}}},
             {"12\n", {}},                                  // no space after the pid
             {"abc def\n-x y\n", {}},                       // no number
             {"99999999999 big\n", {}},                     // past 32 bits
             {"\n\n  7 a\n", {{7, " a"}}},                  // empty lines dropped
             {"8 \xff\n", {{8, " \xEF\xBF\xBD"}}},          // no UTF-8
             {"9 tail-without-newline", {{9, " tail-without-newline"}}},
         }) {
        EXPECT_EQ(loop::parseProcessLines(k.text), k.want) << k.text;
    }
    // A command of a megabyte keeps its beginning, cut between characters; the lines after it stay.
    const std::string wide = " " + std::string(loop::kMaxCommandBytes - 2, 'x') + "\xC3\xA9" + std::string(1 << 20, 'y');
    auto long_ = loop::parseProcessLines("3" + wide + "\n4 next\n");
    ASSERT_EQ(long_.size(), 2u);
    EXPECT_EQ(long_[0].command, " " + std::string(loop::kMaxCommandBytes - 2, 'x'));
    EXPECT_EQ(long_[1], (loop::ListedProcess{4, " next"}));
}

TEST(ProcessList, AListerThatCannotAnswerGivesNoList) {
    ListerReset reset;
    for (const auto& body : {std::string("exit 3"), std::string("exec sleep 30")}) {
        loop::setProcessListerForTesting(processListScript(body));
        EXPECT_FALSE(loop::listProcesses(1.0)) << body;
    }
    loop::setProcessListerForTesting("/nonexistent/ps");
    EXPECT_FALSE(loop::listProcesses());
    loop::setProcessListerForTesting(processListScript("echo '  5 x'; exit 1"));
    auto some = loop::listProcesses();
    ASSERT_TRUE(some) << "a failing lister that printed lines still answers";
    EXPECT_EQ(some->size(), 1u);
}

}  // namespace
