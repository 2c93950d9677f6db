// The member's first-login state file, "first-login" in the state folder of logging/
// (user_state_folder.h): the one line of first_login.h, mode 0600, replaced whole.
#pragma once

#include <optional>

#include "host/app/first_login.h"

namespace host {

// The record, or nothing when there is none (or no readable one: the member is then asked).
std::optional<FirstLoginRecord> readFirstLoginRecord();

// Replaces the record in one step (a new file renamed over the old); false when it cannot be
// written.
bool writeFirstLoginRecord(const FirstLoginRecord& record);

}  // namespace host
