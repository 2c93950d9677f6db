// The signals that end the installer window: SIGTERM, SIGHUP, SIGINT and SIGQUIT.
//
// The toolkit's own handlers for them restore the terminal and then abort the process. Ours
// only note the signal, so that the event loop can close the window and the toolkit put the
// terminal back on its normal way out; the caller then raises the signal again, so that the
// process still ends as killed by it.
//
// While the host's main thread is held by a blocking exchange the event loop cannot run. A
// quit signal arriving then restores the terminal from the handler itself, with the saved
// terminal settings and the reset sequence handed over beforehand, and ends the process at
// once.
#pragma once

#include <termios.h>

#include <string>

namespace host::terminal {

class QuitSignals {
 public:
  // Takes over the four signals; to be called once the toolkit has set up the terminal.
  // `resetSequence` is what puts the terminal back (normal screen, cursor, attributes, mouse),
  // `original` the terminal settings from before the toolkit changed them.
  static void install(std::string resetSequence, const termios& original);

  // The signal that asked to quit, or 0.
  static int pending();

  // Ends the process by the pending signal, if there is one, through what the signal did before
  // install() (in the end its default action).
  static void raisePending();

  // Marks the stretch in which the event loop cannot run.
  class BlockingStretch {
   public:
    BlockingStretch();
    ~BlockingStretch();
    BlockingStretch(const BlockingStretch&) = delete;
    BlockingStretch& operator=(const BlockingStretch&) = delete;
  };
};

}  // namespace host::terminal
