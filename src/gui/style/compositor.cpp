/*
 * Answers whether window transparency will show, taking the first source that applies: a value
 * fixed by a test, then on X11 a query to the X server, otherwise yes. The X11 query is compiled
 * in only with TOVANEL_HAS_XCB. Its result isn't cached, so a compositor that starts or stops
 * later changes the next answer.
 */
#include "gui/style/compositor.h"

#include <QGuiApplication>

#include <optional>

#ifdef TOVANEL_HAS_XCB
#include <QByteArray>
#include <xcb/xcb.h>
#endif

namespace Compositor {
namespace {

std::optional<bool> &overridden()
{
    // Empty means "ask the platform", which a plain bool could not tell apart from a forced false.
    static std::optional<bool> value;
    return value;
}

#ifdef TOVANEL_HAS_XCB
// A compositing manager owns the selection _NET_WM_CM_S<screen>.
bool x11CompositorRunning()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    // Only a dot after the last colon starts a screen number: ":0.1" gives "1", while ":0" and
    // "host.lan:0" give "0".
    const QByteArray screen = dot > display.lastIndexOf(':') ? display.mid(dot + 1) : QByteArray("0");
    const QByteArray name = "_NET_WM_CM_S" + screen;
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    // The caller owns xcb replies, so the atom is copied out before its reply is freed.
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool running = owner && owner->owner != XCB_NONE;
    free(owner);
    return running;
}
#endif

} // namespace

bool translucentWindowsAvailable()
{
    if (overridden())
        return *overridden();
#ifdef TOVANEL_HAS_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11CompositorRunning();
#endif
    // Wayland always composites; the offscreen platform keeps the alpha.
    return true;
}

void overrideForTests(bool available)
{
    overridden() = available;
}

void clearOverride()
{
    overridden().reset();
}

} // namespace Compositor
