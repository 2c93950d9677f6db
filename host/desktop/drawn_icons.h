// The window's own pictures, drawn with QPainter at each size asked for, so that they are sharp
// at every scale and need neither an image plugin nor an icon theme.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>

namespace host::desktop {

// The installer's icon, as the desktop entry's SVG draws it (a printer on a rounded tile). Drawn
// here rather than looked up in the icon theme, where the package installs the same picture: the
// lookup reads the theme's index before the first frame, and costs more the larger the theme.
QIcon installerIcon();
// A filled circle with "i" in the palette's highlight colours: the information button's picture,
// which the style's standard icon would look up in the icon theme (loading the SVG icon engine and
// reading the theme's index before the first frame) only to fall back to a picture of Qt's own.
QIcon informationMark(const QPalette& palette);
// A filled circle with "!" in the palette's error colour: a refusal or error on the status line.
QIcon errorMark(const QPalette& palette);
// The colour of errors: Qt's palette has no role for it, so a red as dark or as light as the
// palette's text, which keeps it readable on light and dark desktops alike.
QColor errorColour(const QPalette& palette);
// Draws the widget's text in the error colour of the desktop's palette, or as the palette says.
void showInErrorColour(QWidget& widget, bool error);
// An eye in `colour`, struck through when `struck`: the password's show and hide toggle.
QIcon eye(const QColor& colour, bool struck);

}  // namespace host::desktop
