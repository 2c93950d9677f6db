// The host's own texts in the user's language: the steps, the buttons, the questions and the
// summary of both windows and the automation mode's answers to a person. The pane's texts are
// the pane's own and never pass through here.
//
// The catalogues are gettext's: host/app/po/LANGUAGE.po, compiled by msgfmt into
// share/locale/LANGUAGE/LC_MESSAGES/installer-host.mo beside the program. The language is the
// first of the pane title's order (localizationOrder: LANGUAGE, then the messages locale) that
// has a catalogue, English when English comes first or none has one. The catalogue is picked
// from that order, not from the process's locale: under the C locale gettext would ignore
// LANGUAGE, and the windows do not all set the locale the same way.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace host {

// `english` is one of the host's texts as the English interface has it, a string literal. Returns
// it in the user's language when there is a translation, and unchanged otherwise. The text
// returned lives as long as the process. The first call loads the catalogue installed beside the
// program, unless loadTranslations() has loaded one.
const char* translated(const char* english);

// Loads the catalogue of the user's language from `localeFolder` (LANGUAGE/LC_MESSAGES/
// installer-host.mo under it) in place of any other, for a program that does not run from the
// installed layout (the window's tests, the screenshots). Texts returned before stay valid.
void loadTranslations(const std::filesystem::path& localeFolder);

// `pattern` with "{1}", "{2}"... replaced by the values in that order: a translation may place
// them anywhere in its sentence.
std::string filledIn(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace host
