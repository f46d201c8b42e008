#pragma once

#include <functional>

class QWidget;

// Runs `fn` once, right after `widget` has next been painted. A widget that is
// not visible gets no frame, so `fn` then runs as soon as the current event
// has been handled. Nothing runs if the widget is destroyed first.
void afterNextFrame(QWidget* widget, std::function<void()> fn);
