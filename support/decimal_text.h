// Numbers with a fraction as the logs write them: one format whatever the process's locale (a
// toolkit that sets the user's locale would make printf's "%.3f" write "1081,917" under a German
// or Turkish one).
#pragma once

#include <cstdint>
#include <string>

namespace support {

// `value` divided by 10 to the power `decimals`, with exactly that many digits after a full stop:
// decimalText(1081917, 3) is "1081.917", decimalText(-5, 2) "-0.05".
std::string decimalText(std::int64_t value, int decimals);

}  // namespace support
