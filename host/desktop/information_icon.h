// The information button's picture, drawn here: the style's standard icon would load the SVG
// icon engine and read the icon theme's index before the window's first frame, only to fall back
// to a picture of Qt's own.
#pragma once

#include <QIcon>

class QWidget;

namespace host::desktop {

// A white "i" on a disc of the palette's highlight colour, at the widget's button icon size and
// at its screen's pixel ratio; the corners are transparent.
QIcon informationIcon(const QWidget& widget);

}  // namespace host::desktop
