// close_request: asks a window to close as a session manager or a tool does,
// from another X client: it waits until a viewable window with the given
// title is there and sends it WM_DELETE_WINDOW at once, then, with --again,
// once more after that many milliseconds while the window is still there.
//
//   skarnel-close-request <title> [--again <ms>]
//   skarnel-close-request --window <id>
//   skarnel-close-request --window-manager
//
// The second form sends it to the window with that id at once (a box may
// carry the same title); the third only waits until a window manager has
// taken the screen.
// Prints "sent" for each request. Exit status 0, 2 for bad use or no
// display, 3 when no such window showed up within 30 s.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

struct Disconnect
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string property(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr));
    if (!reply)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
        std::size_t(xcb_get_property_value_length(reply.get())));
}

struct Names
{
    xcb_atom_t netWmName;
    xcb_atom_t utf8;
};

bool viewable(xcb_connection_t *connection, xcb_window_t window)
{
    const ReplyPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The client window with this title, at most three levels down (a window
// manager's frame holds it one or two levels below the root).
xcb_window_t find(xcb_connection_t *connection, xcb_window_t parent, const std::string &title,
    const Names &names, int depth)
{
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr));
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t child = children[i];
        if ((property(connection, child, names.netWmName, names.utf8) == title
                || property(connection, child, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == title)
            && viewable(connection, child))
            return child;
        if (depth > 1) {
            if (const xcb_window_t found = find(connection, child, title, names, depth - 1))
                return found;
        }
    }
    return XCB_WINDOW_NONE;
}

void sendDelete(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(
        connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    // A round trip: the server has taken the request before this returns.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("sent\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    const bool waitForManager = argc == 2 && std::strcmp(argv[1], "--window-manager") == 0;
    const bool byId = argc == 3 && std::strcmp(argv[1], "--window") == 0;
    if (argc != 2 && !byId && !(argc == 4 && std::strcmp(argv[2], "--again") == 0)) {
        std::fprintf(stderr, "usage: skarnel-close-request <title> [--again <ms>]\n");
        return 2;
    }
    const std::string title = argv[1];
    const auto again = std::chrono::milliseconds(argc == 4 ? std::atoi(argv[3]) : 0);
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()))
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const Names names { atom(connection.get(), "_NET_WM_NAME"),
        atom(connection.get(), "UTF8_STRING") };

    if (byId) {
        sendDelete(connection.get(), xcb_window_t(std::strtoul(argv[2], nullptr, 10)));
        return 0;
    }
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    if (waitForManager) {
        const xcb_atom_t check = atom(connection.get(), "_NET_SUPPORTING_WM_CHECK");
        while (property(connection.get(), root, check, XCB_ATOM_WINDOW).empty()) {
            if (Clock::now() > giveUp)
                return 3;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    }
    xcb_window_t window = XCB_WINDOW_NONE;
    while (!(window = find(connection.get(), root, title, names, 3))) {
        if (Clock::now() > giveUp)
            return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sendDelete(connection.get(), window);
    if (again.count() > 0) {
        std::this_thread::sleep_for(again);
        if (find(connection.get(), root, title, names, 3) == window)
            sendDelete(connection.get(), window);
    }
    return 0;
}
