#pragma once
// The commands that only look: permissions, scene, session, windows and the accessibility readings.
#include <string>
#include <vector>

namespace mv {

void permissionsCommand();
void sceneCommand();
void sessionCommand();
void windowsCommand(const std::vector<std::string>& args);
void axFindTextCommand(const std::vector<std::string>& args);
void axTextsAtCommand(const std::vector<std::string>& args);
void axAtCommand(const std::vector<std::string>& args);
void axPopupItemsCommand(const std::vector<std::string>& args);
void axMenubarCommand(const std::vector<std::string>& args);
void axListCommand(const std::vector<std::string>& args);
void axDumpCommand(const std::vector<std::string>& args);
void axModalCommand(const std::vector<std::string>& args);
void axFocusedCommand(const std::vector<std::string>& args);

// The argument at a position read as a number; fails with "missing numeric arg <position>".
double num(size_t position);

}  // namespace mv
