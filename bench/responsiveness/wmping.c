// wmping: measures whether a window answers, the way a window manager decides
// that a window is "not responding". It finds the top-level window with the
// given title, sends it a _NET_WM_PING client message every interval and
// times each answer (the client sends the message back to the root window).
// A ping not answered by the end counts with the time it has waited so far.
//
//   wmping --title TEXT [--seconds S] [--interval-ms MS] [--find-seconds S]
//          [--samples FILE] [--find-only]
//
// Prints one line: pings=N answered=N p50_ms=X p99_ms=X max_ms=X
// (with --find-only just the window's id, once it is there, for xdotool).
// --samples writes one line per ping: sent at (ms from start), round trip.
// Exit status 0, or 2 for bad use, 3 when no such window showed up, 4 when it
// does not take part in _NET_WM_PING.

#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

enum
{
    MaxPings = 1 << 20
};

static volatile sig_atomic_t stopRequested = 0;

static void requestStop(int signalNumber)
{
    (void)signalNumber;
    stopRequested = 1;
}

static double nowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

static xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return result;
}

// The window's title as _NET_WM_NAME, else WM_NAME; a malloc'd string or NULL.
static char *windowTitle(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t netWmName, xcb_atom_t utf8)
{
    const xcb_atom_t names[2] = { netWmName, XCB_ATOM_WM_NAME };
    const xcb_atom_t types[2] = { utf8, XCB_ATOM_STRING };
    for (int i = 0; i < 2; ++i) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, names[i], types[i], 0, 1024), NULL);
        if (reply && reply->type != XCB_ATOM_NONE) {
            const int length = xcb_get_property_value_length(reply);
            char *text = malloc((size_t)length + 1);
            if (text) {
                memcpy(text, xcb_get_property_value(reply), (size_t)length);
                text[length] = '\0';
            }
            free(reply);
            return text;
        }
        free(reply);
    }
    return NULL;
}

static int isViewable(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), NULL);
    const int viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return viewable;
}

static uint32_t area(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t *reply
        = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), NULL);
    const uint32_t result = reply ? (uint32_t)reply->width * reply->height : 0;
    free(reply);
    return result;
}

// The largest viewable child of the root (or grandchild, under a reparenting
// window manager) whose title is exactly `title`: message boxes bear the
// main window's title too.
static xcb_window_t findWindow(xcb_connection_t *connection, xcb_window_t parent, const char *title,
    xcb_atom_t netWmName, xcb_atom_t utf8, int depth, uint32_t *bestArea)
{
    xcb_query_tree_reply_t *tree
        = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), NULL);
    if (!tree)
        return XCB_WINDOW_NONE;
    xcb_window_t best = XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i) {
        char *text = windowTitle(connection, children[i], netWmName, utf8);
        if (text && strcmp(text, title) == 0 && isViewable(connection, children[i])) {
            const uint32_t size = area(connection, children[i]);
            if (size > *bestArea) {
                *bestArea = size;
                best = children[i];
            }
        }
        free(text);
        if (depth > 0) {
            const xcb_window_t inner
                = findWindow(connection, children[i], title, netWmName, utf8, depth - 1, bestArea);
            if (inner != XCB_WINDOW_NONE)
                best = inner;
        }
    }
    free(tree);
    return best;
}

static int takesPing(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t protocols, xcb_atom_t ping)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 64), NULL);
    int found = 0;
    if (reply && reply->format == 32) {
        const xcb_atom_t *atoms = xcb_get_property_value(reply);
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count; ++i)
            found |= atoms[i] == ping;
    }
    free(reply);
    return found;
}

// Grants a configure request as asked, as a window manager without policy would.
static void forwardConfigure(
    xcb_connection_t *connection, const xcb_configure_request_event_t *request)
{
    uint32_t values[7];
    int n = 0;
    const uint16_t mask = request->value_mask;
    if (mask & XCB_CONFIG_WINDOW_X)
        values[n++] = (uint32_t)request->x;
    if (mask & XCB_CONFIG_WINDOW_Y)
        values[n++] = (uint32_t)request->y;
    if (mask & XCB_CONFIG_WINDOW_WIDTH)
        values[n++] = request->width;
    if (mask & XCB_CONFIG_WINDOW_HEIGHT)
        values[n++] = request->height;
    if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH)
        values[n++] = request->border_width;
    if (mask & XCB_CONFIG_WINDOW_SIBLING)
        values[n++] = request->sibling;
    if (mask & XCB_CONFIG_WINDOW_STACK_MODE)
        values[n++] = request->stack_mode;
    xcb_configure_window(connection, request->window, mask, values);
    xcb_flush(connection);
}

static int compareDoubles(const void *a, const void *b)
{
    const double x = *(const double *)a;
    const double y = *(const double *)b;
    return (x > y) - (x < y);
}

// Nearest rank on sorted values.
static double percentile(const double *sorted, int count, double p)
{
    if (count == 0)
        return 0.0;
    int rank = (int)(p / 100.0 * count + 0.999999);
    if (rank < 1)
        rank = 1;
    if (rank > count)
        rank = count;
    return sorted[rank - 1];
}

static void usage(void)
{
    fprintf(stderr,
        "usage: wmping --title TEXT [--seconds S] [--interval-ms MS] "
        "[--find-seconds S] [--samples FILE] [--find-only]\n");
    exit(2);
}

int main(int argc, char **argv)
{
    const char *title = NULL;
    const char *samplesPath = NULL;
    double seconds = 5.0;
    double intervalMs = 25.0;
    double findSeconds = 30.0;
    int findOnly = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--find-only") == 0) {
            findOnly = 1;
            continue;
        }
        if (i + 1 >= argc)
            usage();
        if (strcmp(argv[i], "--title") == 0)
            title = argv[++i];
        else if (strcmp(argv[i], "--seconds") == 0)
            seconds = atof(argv[++i]);
        else if (strcmp(argv[i], "--interval-ms") == 0)
            intervalMs = atof(argv[++i]);
        else if (strcmp(argv[i], "--find-seconds") == 0)
            findSeconds = atof(argv[++i]);
        else if (strcmp(argv[i], "--samples") == 0)
            samplesPath = argv[++i];
        else
            usage();
    }
    if (!title || seconds <= 0 || intervalMs <= 0)
        usage();

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "wmping: cannot open the display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    const xcb_atom_t netWmName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");

    xcb_window_t target = XCB_WINDOW_NONE;
    const double findUntil = nowMs() + findSeconds * 1000.0;
    uint32_t targetArea = 0;
    while ((target = findWindow(connection, root, title, netWmName, utf8, 1, &targetArea))
        == XCB_WINDOW_NONE) {
        if (nowMs() > findUntil) {
            fprintf(stderr, "wmping: no viewable window titled \"%s\"\n", title);
            return 3;
        }
        usleep(50 * 1000);
    }
    if (findOnly) {
        printf("%u\n", target);
        return 0;
    }
    if (!takesPing(connection, target, protocols, ping)) {
        fprintf(stderr, "wmping: the window does not list _NET_WM_PING in WM_PROTOCOLS\n");
        return 4;
    }

    // Answers are sent to the root with these masks, and the server hands an
    // event sent with SubstructureRedirect only to the client holding it: the
    // window manager. So we act as one (there must be none running): windows
    // asking to be mapped or configured get what they ask for.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t *refused = xcb_request_check(connection,
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));
    if (refused) {
        fprintf(stderr, "wmping: another window manager runs on this display\n");
        free(refused);
        return 2;
    }

    signal(SIGINT, requestStop);
    signal(SIGTERM, requestStop);

    double *sentAt = calloc(MaxPings, sizeof *sentAt);
    double *roundTrip = calloc(MaxPings, sizeof *roundTrip);
    if (!sentAt || !roundTrip)
        return 2;
    for (int i = 0; i < MaxPings; ++i)
        roundTrip[i] = -1.0;

    const double start = nowMs();
    const double end = start + seconds * 1000.0;
    double nextPing = start;
    int sent = 0;
    int answered = 0;
    int windowGone = 0;
    const int fd = xcb_get_file_descriptor(connection);
    while (!stopRequested && !windowGone && !xcb_connection_has_error(connection)) {
        double now = nowMs();
        if (now >= end)
            break;
        if (now >= nextPing && sent < MaxPings) {
            xcb_client_message_event_t message;
            memset(&message, 0, sizeof message);
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = target;
            message.type = protocols;
            message.data.data32[0] = ping;
            message.data.data32[1] = (uint32_t)sent; // the timestamp field carries our sequence
            message.data.data32[2] = target;
            sentAt[sent++] = now;
            xcb_send_event(connection, 0, target, XCB_EVENT_MASK_NO_EVENT, (const char *)&message);
            xcb_flush(connection);
            while (nextPing <= now)
                nextPing += intervalMs;
        }
        double wait = (nextPing < end ? nextPing : end) - nowMs();
        struct pollfd entry = { fd, POLLIN, 0 };
        if (wait > 0)
            poll(&entry, 1, (int)(wait + 0.999));
        xcb_generic_event_t *event;
        while ((event = xcb_poll_for_event(connection)) != NULL) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const xcb_client_message_event_t *reply = (const xcb_client_message_event_t *)event;
                const uint32_t sequence = reply->data.data32[1];
                if (reply->window == root && reply->format == 32 && reply->type == protocols
                    && reply->data.data32[0] == ping && reply->data.data32[2] == target
                    && sequence < (uint32_t)sent && roundTrip[sequence] < 0) {
                    roundTrip[sequence] = nowMs() - sentAt[sequence];
                    ++answered;
                }
            } else if (type == XCB_MAP_REQUEST) {
                xcb_map_window(connection, ((const xcb_map_request_event_t *)event)->window);
                xcb_flush(connection);
            } else if (type == XCB_CONFIGURE_REQUEST) {
                forwardConfigure(connection, (const xcb_configure_request_event_t *)event);
            } else if (type == XCB_DESTROY_NOTIFY) {
                windowGone |= ((const xcb_destroy_notify_event_t *)event)->window == target;
            }
            free(event);
        }
    }

    // An unanswered ping has waited at least until now.
    const double stoppedAt = nowMs();
    double *sorted = malloc((size_t)(sent > 0 ? sent : 1) * sizeof *sorted);
    FILE *samples = samplesPath ? fopen(samplesPath, "w") : NULL;
    for (int i = 0; i < sent; ++i) {
        sorted[i] = roundTrip[i] >= 0 ? roundTrip[i] : stoppedAt - sentAt[i];
        if (samples)
            fprintf(samples, "%.3f %.3f %s\n", sentAt[i] - start, sorted[i],
                roundTrip[i] >= 0 ? "answered" : "waiting");
    }
    if (samples)
        fclose(samples);
    qsort(sorted, (size_t)sent, sizeof *sorted, compareDoubles);
    printf("pings=%d answered=%d p50_ms=%.1f p99_ms=%.1f max_ms=%.1f%s\n", sent, answered,
        percentile(sorted, sent, 50), percentile(sorted, sent, 99), sent ? sorted[sent - 1] : 0.0,
        windowGone ? " window_gone=1" : "");
    free(sorted);
    free(sentAt);
    free(roundTrip);
    xcb_disconnect(connection);
    return 0;
}
