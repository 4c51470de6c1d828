#pragma once
// The commands that press, focus and set things in another application through the accessibility interface,
// without moving the person's pointer or keyboard.
#include <string>
#include <vector>

namespace mv {

void axPressCommand(const std::vector<std::string>& args);
void axPressChildCommand(const std::vector<std::string>& args);
void axPressInDocumentCommand(const std::vector<std::string>& args);
void axPressExactCommand(const std::vector<std::string>& args);
void axMatchCommand(const std::vector<std::string>& args);  // ax-match and ax-press-match
void axFocusCommand(const std::vector<std::string>& args);
void axSliderCommand(const std::vector<std::string>& args);
void axModalPressCommand(const std::vector<std::string>& args);
void axSetValueCommand(const std::vector<std::string>& args);

}  // namespace mv
