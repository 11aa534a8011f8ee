#pragma once

// Whether windows can be see-through at their edges. On X11 that needs a
// running compositing manager; without one a frameless window's translucent
// corners come out as black squares, so rounded panels cut their corners
// with a mask instead.
namespace Compositor {

bool translucentWindowsAvailable();

// Tests fix the answer; clearOverride() asks the platform again.
void overrideForTests(bool available);
void clearOverride();

} // namespace Compositor
