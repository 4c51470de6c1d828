#pragma once
// Writing text into another application's text field through the accessibility interface: the field found by
// label and point, text that this run did not write never overwritten, the write checked to have landed.
#include <optional>
#include <string>
#include <vector>

#include "handrel/Elements.hpp"
#include "platform/base/JsonFwd.hpp"

namespace mv {

// A text field, combo box or search field inside a sheet or popover, or in a dialog or floating window.
bool isTransientField(const AXElement& element);
// Whether the field now shows the expected text: its composer text when complete and not empty, else its value
// (a value that is one of the owned prior texts counts as empty).
bool landed(const AXElement& field, const std::string& expected, const std::vector<std::string>& ownedPrior);

platform::base::Json axInsert(const std::string& app, const std::string& label, Point near, const std::string& mode,
                              const std::string& text, const std::optional<std::vector<std::string>>& ownedPrior);

void axInsertCommand(const std::vector<std::string>& args);

}  // namespace mv
