/*
 * Converts text between UTF-8 and QString, passing what is meant for display through
 * support::withVisibleControls first.
 */
#include "host/desktop/qt_text.h"

#include "support/display_text.h"

namespace host::desktop {

QString fromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString outsideText(std::string_view utf8) { return fromUtf8(support::withVisibleControls(utf8)); }

std::string toUtf8(const QString& text) { return text.toStdString(); }

QString buttonTitle(std::string_view utf8) {
  // Doubled once the text is converted: "A & B" becomes "A && B", which Qt draws with a single
  // '&'.
  return outsideText(utf8).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace host::desktop
