/*
 * Identifies the X11 close request on the xcb platform and matches nothing on any other platform.
 * create() looks for an xcb connection on the running application. When it finds one, it returns
 * an X11CloseMessage, which interns the two protocol atoms once. Each isCloseOf call then checks
 * the event type, the client-message shape, the atoms and the target window, so other events and
 * other windows' requests fall through.
 */
#include "app/WindowCloseMessage.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include <QGuiApplication>

namespace {

// Returned when the application has no xcb connection; every message is reported as no close.
class NoCloseMessage final : public WindowCloseMessage
{
public:
    bool isCloseOf(WId, const QByteArray &, void *) const override { return false; }
};

// WM_PROTOCOLS' WM_DELETE_WINDOW, as a session manager, a tool or the
// window manager sends it to the client window.
class X11CloseMessage final : public WindowCloseMessage
{
public:
    // Interning happens once here, so each filtered event costs only integer comparisons.
    explicit X11CloseMessage(xcb_connection_t *connection)
        : m_protocols(atom(connection, "WM_PROTOCOLS"))
        , m_deleteWindow(atom(connection, "WM_DELETE_WINDOW"))
    { }

    bool isCloseOf(WId window, const QByteArray &eventType, void *message) const override
    {
        // An atom that could not be interned leaves XCB_ATOM_NONE, and then nothing can match.
        if (eventType != "xcb_generic_event_t" || m_deleteWindow == XCB_ATOM_NONE)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // Masking off the top bit also accepts client messages that another client sent with
        // SendEvent, which is how this request arrives.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        // Format 32 is required before data32 is meaningful; the window check keeps requests aimed
        // at other windows from matching.
        return client->format == 32 && client->type == m_protocols
            && client->data.data32[0] == m_deleteWindow && client->window == xcb_window_t(window);
    }

private:
    static xcb_atom_t atom(xcb_connection_t *connection, const char *name)
    {
        // This is a blocking round trip with only_if_exists 0; the reply is malloc'd by xcb and
        // freed with std::free.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    xcb_atom_t m_protocols;
    xcb_atom_t m_deleteWindow;
};

} // namespace

std::unique_ptr<WindowCloseMessage> WindowCloseMessage::create()
{
    // nativeInterface gives null on non-X11 platforms, so the code falls through to
    // NoCloseMessage.
    if (const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t *connection = x11->connection())
            return std::make_unique<X11CloseMessage>(connection);
    }
    return std::make_unique<NoCloseMessage>();
}
