/*
 * Starts Xvfb as a child, learns its display through the pipe named by -displayfd, and connects
 * with XCB. The connection asks for the root's substructure events, which nextWindow reads as map
 * notices, while windows and waitForWindow query the tree instead. close and pressEnter act as a
 * window manager and a user would; pressEnter needs the keycode that XTEST found.
 */
#include "XServer.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// XCB replies and events are malloc'd, so they are released with free; a null one is held too.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

// The display that an X server started with "-displayfd" names, read from the other end of
// that pipe, which this closes: ":N", or empty when the server named none in time.
std::string displayFromPipe(int fd, std::chrono::milliseconds patience) {
    // Each poll gets the whole patience, so a server that writes slowly can take longer in all. A
    // server writing "1\n" gives ":1".
    std::string number;
    pollfd reader{fd, POLLIN, 0};
    char c = 0;
    while (::poll(&reader, 1, static_cast<int>(patience.count())) > 0 && ::read(fd, &c, 1) == 1 &&
           c != '\n')
        number += c;
    ::close(fd);
    return number.empty() ? std::string() : ":" + number;
}

xcb_keycode_t keycodeOf(xcb_connection_t* connection, xcb_keysym_t wanted) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Keycodes run from min to max inclusive: 8 to 255 gives 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto mapping = reply(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
    // 0 stands for no key, which canPressEnter reads as none.
    if (!mapping)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    // Each keycode has perCode keysyms in a row; the first keycode holding wanted wins.
    for (int code = 0; code < count; ++code)
        for (int i = 0; i < perCode; ++i)
            if (syms[code * perCode + i] == wanted)
                return static_cast<xcb_keycode_t>(setup->min_keycode + code);
    return 0;
}

} // namespace

XServer::XServer(std::chrono::milliseconds patience) : patience_(patience) {
    int fds[2];
    // Without a pipe no server starts and running() stays false.
    if (::pipe(fds) != 0)
        return;
    server_.emplace(
        ChildProcess::Start{.argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten",
                                     "tcp", "-screen", "0", "1280x1024x24"},
                            .folder = "/",
                            .keepFd = fds[1],
                            .output = "/dev/null"});
    ::close(fds[1]);
    // The parent's write end is closed first, so a server that dies gives end of file rather than
    // a wait for the whole patience.
    display_ = displayFromPipe(fds[0], patience_);
    if (display_.empty())
        return;
    connection_ = xcb_connect(display_.c_str(), nullptr);
    // xcb_connect gives a connection object even when it fails, which still has to be
    // disconnected.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    // The root of the first screen.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Every window mapped from now on is told of, for nextWindow().
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Substructure notices on the root report each window mapped as its child.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
    // Without XTEST the reply is null and returnKey_ stays 0.
    const auto xtest = reply(
        xcb_test_get_version_reply(connection_, xcb_test_get_version(connection_, 2, 2), nullptr));
    if (xtest)
        returnKey_ = keycodeOf(connection_, 0xff0d); // XK_Return
}

XServer::~XServer() {
    if (connection_)
        xcb_disconnect(connection_);
}

xcb_atom_t XServer::atom(const char* name) {
    const auto r = reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
    // only_if_exists is 0, so a new name is interned; a failed request gives XCB_ATOM_NONE.
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<std::uint8_t> XServer::property(xcb_window_t window, const char* name) {
    const auto r = reply(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    if (!r)
        return {};
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(r.get()));
    return std::vector<std::uint8_t>(data, data + xcb_get_property_value_length(r.get()));
}

std::string XServer::title(xcb_window_t window) {
    const auto bytes = property(window, "_NET_WM_NAME");
    // Empty where the window has no such property.
    return std::string(bytes.begin(), bytes.end());
}

xcb_get_geometry_reply_t XServer::geometry(xcb_window_t window) {
    const auto r =
        reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // A failed request gives a zeroed geometry.
    return r ? *r : xcb_get_geometry_reply_t{};
}

std::vector<std::pair<xcb_window_t, std::string>> XServer::windows() {
    std::vector<std::pair<xcb_window_t, std::string>> result;
    const auto tree =
        reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return result;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto attributes = reply(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
        // Unmapped children are left out; a title may be empty.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            result.emplace_back(children[i], title(children[i]));
    }
    return result;
}

std::optional<xcb_window_t> XServer::waitForWindow(const std::string& caption) {
    const auto until = std::chrono::steady_clock::now() + patience_;
    // The tree is asked again every 20 ms until patience runs out.
    while (std::chrono::steady_clock::now() < until) {
        for (const auto& [window, title] : windows())
            if (title == caption)
                return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::optional<std::pair<xcb_window_t, std::string>> XServer::nextWindow() {
    for (;;) {
        const auto event = reply(xcb_poll_for_event(connection_));
        if (!event) {
            // No event and a broken connection ends the wait.
            if (xcb_connection_has_error(connection_))
                return std::nullopt;
            pollfd x{xcb_get_file_descriptor(connection_), POLLIN, 0};
            // Each wait gets the whole patience again; a timeout or a failed poll gives nothing.
            if (::poll(&x, 1, static_cast<int>(patience_.count())) <= 0)
                return std::nullopt;
            continue;
        }
        // The top bit marks events sent by a client, so it is masked off before comparing.
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
            continue;
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
        // Override-redirect windows, which a window manager leaves alone, are skipped and the loop
        // goes on.
        if (!map->override_redirect)
            return std::pair{map->window, title(map->window)};
    }
}

void XServer::close(xcb_window_t window) {
    // The WM_PROTOCOLS message with WM_DELETE_WINDOW in its first word is the one a window manager
    // sends for the close box.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the event goes to the client that created the window.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    // Flushed so that it leaves now, with no reply to wait for.
    xcb_flush(connection_);
}

void XServer::pressEnter(xcb_window_t window) {
    // Focus goes to the window and, if lost, returns to the pointer's root.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    // A press and a release of returnKey_ through XTEST, sent as real input to whatever has the
    // focus.
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, returnKey_, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, returnKey_, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    xcb_flush(connection_);
}
