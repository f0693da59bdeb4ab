// Icons the program draws itself with painter calls, on a square of a design size in pixels (as at
// 100 %): each picture is drawn afresh for the size and pixel ratio it is shown at, so that it is as
// sharp at 150 % or 200 % as at 100 %, which no bitmap enlarged can be.
#pragma once

#include <functional>

#include <QIcon>

class QPainter;

namespace qv {

QIcon DrawnIcon(int designSize, std::function<void(QPainter&)> draw);

}  // namespace qv
