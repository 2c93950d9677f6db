// The host's own texts in the user's language: the steps, the buttons, the questions and the
// summary of both windows and the automation mode's answers to a person. The pane's texts are
// the pane's own and never pass through here.
#pragma once

namespace host {

// `english` is one of the host's texts as the English interface has it, a string literal. Returns
// it in the user's language when there is a translation, and unchanged otherwise. The text
// returned lives as long as the process.
const char* translated(const char* english);

}  // namespace host
