#pragma once

#include "ChildProcess.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// An X server of the caller's own (Xvfb on a free display) with no window manager, and a
// connection to it through which the caller plays the window manager and the user.
class XServer {
public:
    // patience bounds the wait for the server and each wait for a window.
    explicit XServer(std::chrono::milliseconds patience = std::chrono::seconds(60));
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();

    // False where the server could not be started or reached (no Xvfb installed).
    bool running() const { return connection_ != nullptr; }
    const std::string& display() const { return display_; }

    xcb_atom_t atom(const char* name);
    std::vector<std::uint8_t> property(xcb_window_t window, const char* name);
    std::string title(xcb_window_t window);
    xcb_get_geometry_reply_t geometry(xcb_window_t window);

    // The mapped top-level windows with their titles.
    std::vector<std::pair<xcb_window_t, std::string>> windows();
    // The first mapped top-level window with that title, once there is one.
    std::optional<xcb_window_t> waitForWindow(const std::string& caption);
    // The next top-level window mapped since the last call (or since the start), with its
    // title.
    std::optional<std::pair<xcb_window_t, std::string>> nextWindow();

    // What a window manager sends when the user clicks the close box.
    void close(xcb_window_t window);
    // Whether pressEnter can press Enter: the server has the XTEST extension and the key.
    bool canPressEnter() const { return returnKey_ != 0; }
    // What the user does: the window takes the keyboard focus, and Enter is pressed, as real
    // X input.
    void pressEnter(xcb_window_t window);

private:
    std::chrono::milliseconds patience_;
    std::optional<ChildProcess> server_;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_keycode_t returnKey_ = 0;
};
