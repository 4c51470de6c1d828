#include <gtest/gtest.h>

#include "main/Sync/Failure.hpp"
#include "main/Sync/UILanguage.hpp"

namespace mv {
namespace {

const std::string kAdviceEn =
    "Try again; if it keeps failing, export diagnostics from the menu and send them to whoever is helping you.";
const std::string kAdviceZh = "再试一次；还不行就在菜单里导出诊断包，发给帮你排查的人。";

struct Case {
    const char* name;
    std::optional<std::string> raw;
    std::optional<std::string> next;
    std::string english;
    std::string chinese;
};

TEST(Failure, ExplainsInBothLanguages) {
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt, "It didn't finish and gave no reason. " + kAdviceEn,
         "没有完成，也没有说明原因。" + kAdviceZh},
        {"only white space", " \n\t \u3000\n", std::nullopt, "It didn't finish and gave no reason. " + kAdviceEn,
         "没有完成，也没有说明原因。" + kAdviceZh},
        {"empty with next step", "", "Reconnect.", "It didn't finish and gave no reason. Reconnect.",
         "没有完成，也没有说明原因。Reconnect."},
        {"node missing, in capitals", "  NODE NOT FOUND\n", std::nullopt,
         "Vond is missing one of its parts. Reinstalling Vond fixes this.\nDetails: NODE NOT FOUND",
         "Vond 缺少自带的组件。重新安装 Vond 可以修好。\n详情：NODE NOT FOUND"},
        {"script missing ignores next step", "ferrant not found at /x/ferrant/src/cli.mjs", "Do this.",
         "Vond is missing one of its parts. Reinstalling Vond fixes this.\nDetails: ferrant not found at /x/ferrant/src/cli.mjs",
         "Vond 缺少自带的组件。重新安装 Vond 可以修好。\n详情：ferrant not found at /x/ferrant/src/cli.mjs"},
        {"setup script missing beats network", "spawn: mirravel-mcp or node not found (network)", std::nullopt,
         "Vond is missing one of its parts. Reinstalling Vond fixes this.\nDetails: spawn: mirravel-mcp or node not found (network)",
         "Vond 缺少自带的组件。重新安装 Vond 可以修好。\n详情：spawn: mirravel-mcp or node not found (network)"},
        {"time-out in capitals", "connect ETIMEDOUT", std::nullopt,
         "Can't reach Mirravel's server. " + kAdviceEn + "\nDetails: connect ETIMEDOUT",
         "连不上 Mirravel 服务器。" + kAdviceZh + "\n详情：connect ETIMEDOUT"},
        {"time-out beats permission", "EACCES after timeout", std::nullopt,
         "Can't reach Mirravel's server. " + kAdviceEn + "\nDetails: EACCES after timeout",
         "连不上 Mirravel 服务器。" + kAdviceZh + "\n详情：EACCES after timeout"},
        {"network inside a file name", "cannot open /x/network-map.json", std::nullopt,
         "Can't reach Mirravel's server. " + kAdviceEn + "\nDetails: cannot open /x/network-map.json",
         "连不上 Mirravel 服务器。" + kAdviceZh + "\n详情：cannot open /x/network-map.json"},
        {"permission", "EACCES: open '/x'", std::nullopt,
         "No permission to change the file; check that it isn't locked or owned by another user. " + kAdviceEn +
             "\nDetails: EACCES: open '/x'",
         "没有权限改这个文件，检查它是不是被锁定或属于别的用户。" + kAdviceZh + "\n详情：EACCES: open '/x'"},
        {"unknown with next step", "TypeError: x is not a function", "Reload the page.",
         "Something unexpected went wrong. Reload the page.\nDetails: TypeError: x is not a function",
         "出了没预料到的问题。Reload the page.\n详情：TypeError: x is not a function"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            UILanguage::Override english(false);
            EXPECT_EQ(Failure::explain(c.raw, c.next), c.english);
        }
        {
            UILanguage::Override chinese(true);
            EXPECT_EQ(Failure::explain(c.raw, c.next), c.chinese);
        }
    }
}

}  // namespace
}  // namespace mv
