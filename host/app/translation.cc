#include "host/app/translation.h"

namespace host {

const char* translated(const char* english) { return english; }

}  // namespace host
