#pragma once
// The reply line of handrel: keys sorted at every level, no white space, "/" written as "\/", characters
// outside ASCII written as they are, integers and floating-point numbers kept apart. A number that is not
// finite is written as null, so a reply always gives one line.
#include <string>

#include "platform/base/JsonFwd.hpp"

namespace mv {

std::string encodeReply(const platform::base::Json& value);

// The same writer in pieces, for a long reply written as it is made: a text, a number, and any value.
void appendReplyString(std::string& out, const std::string& text);
void appendReplyNumber(std::string& out, double number);
void appendReplyValue(std::string& out, const platform::base::Json& value);

}  // namespace mv
