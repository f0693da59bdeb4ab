// One watch over the windows the program shows, which the rules for every window share (the Tab
// order, the captions' links, the work area): one filter on the application tells each of them
// what befell which window, its kind told once (WidgetKinds.h), instead of a filter of each that
// looks at every event of every widget again.
#pragma once

#include "app/shared/WidgetKinds.h"

class QWidget;

namespace qv {

// A rule that follows windows: it hears of each window of any kind but None, and picks the ones
// its rule is for by kind.
class WindowFollower {
public:
    virtual ~WindowFollower() = default;
    // The window shows: its controls have their places; the window system has not mapped it yet.
    virtual void Shown(QWidget& /*window*/, WindowKind) {}
    // A part of the shown window shows after it: a page of a tab widget or a stack, a body moved into
    // a scroll area. (As a window shows, its parts show before it: that is its Shown alone.)
    virtual void PartShown(QWidget& /*window*/, WindowKind) {}
    virtual void Hidden(QWidget& /*window*/, WindowKind) {}
    // The window is activated: the first time, the window manager has framed it.
    virtual void Activated(QWidget& /*window*/, WindowKind) {}
    // The program resized the shown window (a larger font, another page), not the user's dragging.
    virtual void ResizedByProgram(QWidget& /*window*/, WindowKind) {}
};

// From now on follower hears of every window; followers hear in the order they were added, each
// once however often it is added. follower lives as long as the application.
void FollowWindows(WindowFollower& follower);

}  // namespace qv
