#pragma once

#include <QIcon>
#include <QPixmap>
#include <functional>

// An icon whose pixmaps are made only when a size is first asked for (drawn
// in code or taken from the style), then kept. Building the whole set of
// sizes up front costs start-up time for sizes nothing ever shows.
QIcon DrawnIcon(std::function<QPixmap(int size)> draw);
