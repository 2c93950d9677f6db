/*
 * Links a button's press to its later click through a flag shared by two handlers, so that the
 * click is judged by whether input was held at the press, not at the click.
 */
#include "host/desktop/held_press.h"

#include <memory>
#include <utility>

namespace host::desktop {

void connectClickPressedWhileTakingInput(QAbstractButton& button, std::function<bool()> held,
                                         std::function<void()> clicked) {
  auto pressedWhileHeld = std::make_shared<bool>(false);
  QObject::connect(&button, &QAbstractButton::pressed, &button,
                   [pressedWhileHeld, held = std::move(held)] { *pressedWhileHeld = held(); });
  QObject::connect(&button, &QAbstractButton::clicked, &button,
                   [pressedWhileHeld, clicked = std::move(clicked)] {
                     // Reading the flag also clears it.
                     if (std::exchange(*pressedWhileHeld, false)) return;
                     clicked();
                   });
}

}  // namespace host::desktop
