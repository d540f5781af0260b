#pragma once
// Numbers as the operator reads and types them, the same in every locale:
// the window layer sets the user's locale, under which printf and strtod
// would write and expect a decimal comma in some countries.
#include <string>
#include <string_view>

// The shortest text that reads back as exactly `v` ("0.5", "1e-05", "512").
std::string NumberText(double v);

// `v` to `significant` digits (1 to 17) in printf's %g manner ("1.234", "1.2e-06").
std::string NumberText(double v, int significant);

// Reads the whole of `text` as one finite number: an optional sign, digits
// with an optional point, an optional exponent. Refuses (with `why` naming
// the text) anything else, "nan" and "inf", and numbers beyond a double.
bool ParseNumber(std::string_view text, double* v, std::string* why);
