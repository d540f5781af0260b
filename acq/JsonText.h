#pragma once
// Text as a JSON string literal, quotes included: ", \ and the control
// characters escaped, other bytes passed through (the caller's text is
// UTF-8; a file name that is not stays as its bytes).
#include <string>
#include <string_view>

std::string JsonString(std::string_view text);
