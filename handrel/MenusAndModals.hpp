#pragma once
// Reading an application as a whole: its menu bar, a flat list of its actionable elements, its open sheets
// and dialogs.
#include <string>
#include <utility>
#include <vector>

#include "handrel/Elements.hpp"
#include "platform/base/JsonFwd.hpp"

namespace mv {

std::vector<AXElement> axMenuBarItems(const std::string& app);
platform::base::Json axList(const std::string& app, size_t limit = 400);
std::vector<std::pair<AXElement, std::string>> axModalElements(const std::string& app);
platform::base::Json axModals(const std::string& app);
std::string modalText(const AXElement& element);

platform::base::Json reveal(const std::string& app);
platform::base::Json axMenu(const std::string& app, const std::vector<std::string>& path);
// A menu title as menus are compared: its first kMenuKeyBytes, normalised, without ellipses.
std::string menuKey(const std::string& title);
inline constexpr size_t kMenuKeyBytes = 1024;

void revealCommand(const std::vector<std::string>& args);
void axMenuCommand(const std::vector<std::string>& args);

}  // namespace mv
