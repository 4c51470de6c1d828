#pragma once
// What the application is doing for the person, in one sentence, and the line of operations that wait.
#include <optional>
#include <string>

namespace mv::VondOperationWords {

std::string sentence(const std::optional<std::string>& kind, bool readOnly, const std::string& app);
// The same in the given language (a view's own).
std::string sentence(const std::optional<std::string>& kind, bool readOnly, const std::string& app, bool chinese);
std::optional<std::string> pending(long long queued, bool blocked, const std::optional<std::string>& error);

}  // namespace mv::VondOperationWords
