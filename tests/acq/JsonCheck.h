#pragma once
// A strict check of one JSON text (RFC 8259 grammar, no extensions), enough
// to tell that what tessaly-acq prints is JSON a real parser would take.
#include <string_view>

// Whether `text` is one JSON object and nothing else but white space.
bool IsJsonObject(std::string_view text);
