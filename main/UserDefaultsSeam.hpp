#pragma once
// The few standard user defaults this subsystem reads and writes.
#include <optional>
#include <string>

namespace mv::UserDefaultsSeam {

std::optional<std::string> string(const std::string& key);
void setString(const std::string& key, const std::string& value);

}  // namespace mv::UserDefaultsSeam
