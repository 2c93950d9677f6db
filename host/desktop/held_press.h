// A button whose press came while the user's input was held: its click does not count.
//
// An accessibility client's press action (what a screen reader sends) presses a button at once
// and clicks it a tenth of a second later, from a timer. Asked near the end of a wait that holds
// the user's input, its click would come after the wait, on a step the user has not seen yet.
// Mouse and keyboard presses never get that far: the hold drops them before they press anything.
#pragma once

#include <QAbstractButton>
#include <functional>

namespace host::desktop {

// Calls `clicked` on each click of the button whose press came while `held` said false.
void connectClickPressedWhileTakingInput(QAbstractButton& button, std::function<bool()> held,
                                         std::function<void()> clicked);

}  // namespace host::desktop
