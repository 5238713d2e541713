/*
 * Test helpers for Win32 windows: reading a window's text, class and client size, finding and
 * answering the visible dialog boxes of a process, capturing a client area as pixels, setting
 * per-user registry values for a while, starting this test program again as a child, and pumping
 * messages or sending input. A Boxes object puts itself in a thread-local pointer so that its
 * windowless timer can reach it, and it acts only while the thread dispatches messages. The pumps
 * run until their time is up and put back any quit request. A static initializer resets desktop
 * settings in each run that is not a child run.
 */
#include "Win32Support.h"

#include "controls/win32/GdiObjects.h"
#include "platform/win32/Handles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Set by the Boxes constructor and cleared by its destructor, since a windowless timer callback
// gets no user data; a second Boxes on the same thread replaces the first.
thread_local Boxes* running = nullptr;

std::u16string textOf(HWND window) {
    // One extra character for the terminator; the count returned excludes it, so the resize trims
    // it again, e.g. length 5, buffer 6, n 5, result 5 characters.
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
    const int n = GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()),
                                 static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(n, 0)));
    return text;
}

} // namespace

std::wstring classOf(HWND window) {
    // Names of 64 characters or more come back cut to 63.
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

SIZE clientOf(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    // A client rectangle always starts at (0,0), so its right and bottom are the width and height.
    return {client.right, client.bottom};
}

std::vector<HWND> dialogsOf(DWORD process) {
    struct Search {
        DWORD process;
        std::vector<HWND> found;
    } search{process ? process : GetCurrentProcessId(), {}};
    EnumWindows(
        [](HWND window, LPARAM data) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            // Only visible top-level windows of the standard dialog class count.
            if (owner == s->process && IsWindowVisible(window) && classOf(window) == L"#32770")
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

Boxes::Boxes(Answer answer, std::function<void(HWND)> whileUp, DWORD process, DWORD upFor)
    : answer_(answer), whileUp_(std::move(whileUp)), process_(process), upFor_(upFor) {
    running = this;
    // Ticks every 40 ms, but only while this thread dispatches messages, as pumpFor and waitFor
    // do.
    timer_ = SetTimer(nullptr, 0, 40, tick);
}

Boxes::~Boxes() {
    KillTimer(nullptr, timer_);
    running = nullptr;
}

void CALLBACK Boxes::tick(HWND, UINT, UINT_PTR, DWORD) {
    if (running)
        running->look();
}

// Each box is tracked by handle with the time first seen, and answered once, when it has been up
// for upFor_ ms: with upFor_ 300 and first seen at 1000, a tick at 1280 skips it and one at 1320
// answers it. The unsigned subtraction survives tick-count wrap.
void Boxes::look() {
    const DWORD now = GetTickCount();
    for (HWND box : dialogsOf(process_)) {
        auto found = std::find_if(found_.begin(), found_.end(),
                                  [&](const Found& f) { return f.box == box; });
        if (found == found_.end()) {
            found_.push_back({box, now, false});
            // The iterator is taken again because push_back may have moved the elements.
            found = found_.end() - 1;
        }
        if (found->answered || now - found->since < upFor_)
            continue;
        found->answered = true;
        // Recorded before whileUp_ and the answer run, so the description shows the box as it came
        // up.
        seen_.push_back(describe(box));
        if (whileUp_)
            whileUp_(box);
        answer(box, answer_);
    }
}

bool Boxes::waitFor(std::size_t count, DWORD milliseconds) {
    const DWORD until = GetTickCount() + milliseconds;
    // The signed difference keeps the deadline right across a wrap of the tick count.
    while (seen_.size() < count && static_cast<LONG>(until - GetTickCount()) > 0)
        pumpFor(20);
    return seen_.size() >= count;
}

// Only visible children count: buttons give their captions, an icon static sets icon, and other
// children with text are joined with newlines in z-order.
SeenBox Boxes::describe(HWND box) {
    SeenBox seen;
    seen.title = textOf(box);
    seen.owner = GetWindow(box, GW_OWNER);
    seen.ownerEnabled = seen.owner && IsWindowEnabled(seen.owner);
    GetWindowRect(box, &seen.frame);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        const std::wstring kind = classOf(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (_wcsicmp(kind.c_str(), L"Button") == 0)
            seen.buttons.push_back(textOf(child));
        else if (_wcsicmp(kind.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON)
            seen.icon = true;
        else if (!textOf(child).empty())
            seen.text += (seen.text.empty() ? u"" : u"\n") + textOf(child);
    }
    return seen;
}

void Boxes::answer(HWND box, Answer how) {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &thread);
    // Keys go to the focused control when it lies inside the box, otherwise to the box itself.
    HWND focus = thread.hwndFocus && IsChild(box, thread.hwndFocus) ? thread.hwndFocus : box;
    switch (how) {
    case Answer::Ok:
        // Every child whose text is exactly OK is clicked; with none, nothing is sent.
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (textOf(child) == u"OK")
                PostMessageW(child, BM_CLICK, 0, 0);
        break;
    case Answer::Enter:
    case Answer::Escape: {
        const WPARAM key = how == Answer::Enter ? VK_RETURN : VK_ESCAPE;
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        // The key-up lParam carries a repeat count of 1, bit 30 for the key having been down and
        // bit 31 for a release, as a real release does.
        PostMessageW(focus, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
        break;
    }
    case Answer::CloseBox:
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

// The window paints its client area, background included, into the capture through WM_PRINTCLIENT.
Picture::Picture(HWND window)
    : Picture(clientOf(window), [window](HDC canvas) {
          SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas),
                       PRF_CLIENT | PRF_ERASEBKGND);
      }) {}

Picture::Picture(SIZE size, const std::function<void(HDC)>& paint) {
    width_ = size.cx;
    height_ = size.cy;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    // A negative height makes the bitmap top-down, so row 0 is the top row, as at() indexes it.
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const gdi::MemoryDC canvas(CreateCompatibleDC(nullptr));
    const gdi::Object<HBITMAP> bitmap(
        CreateDIBSection(canvas.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const gdi::Selection selected(canvas.get(), bitmap.get());
    paint(canvas.get());
    // Batched GDI drawing must land in the bits before they are read.
    GdiFlush();
    const auto* source = static_cast<const DWORD*>(bits);
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const DWORD p = source[i];
        // The bitmap holds 0x00RRGGBB, while COLORREF is 0x00BBGGRR, so colours compare with
        // GetSysColor values; e.g. 0x00FF8000 becomes RGB(255,128,0).
        pixels_[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
}

COLORREF Picture::at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

// The smallest rectangle, right and bottom exclusive, holding every pixel the predicate accepts;
// all zero when none does.
template <typename Which> RECT Picture::boundsWhere(Which which) const {
    RECT box{};
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (which(x, y)) {
                const RECT pixel{x, y, x + 1, y + 1};
                if (isEmpty(box))
                    box = pixel;
                else
                    UnionRect(&box, &box, &pixel);
            }
    return box;
}

RECT Picture::boundsOf(COLORREF colour, const RECT& area) const {
    return boundsWhere([&](int x, int y) {
        const POINT at{x, y};
        return PtInRect(&area, at) && this->at(x, y) == colour;
    });
}

// Pixels beyond the other picture's size never count as different.
RECT Picture::differenceFrom(const Picture& other) const {
    return boundsWhere([&](int x, int y) {
        return x < other.width_ && y < other.height_ && at(x, y) != other.at(x, y);
    });
}

bool isEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

std::string describe(const RECT& r) {
    char text[80];
    std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

// The old value is read before the write so that the destructor can put it back.
UserSetting::UserSetting(const wchar_t* key, const wchar_t* name, DWORD value) {
    remember(key, name);
    RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value);
}

UserSetting::UserSetting(const wchar_t* key, const wchar_t* name, const wchar_t* value) {
    remember(key, name);
    RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value,
                    static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
}

void UserSetting::remember(const wchar_t* key, const wchar_t* name) {
    key_ = key;
    name_ = name;
    DWORD size = 0;
    // The first call only asks for the size; existed_ is set only if the second read succeeds too.
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type_, nullptr, &size) ==
        ERROR_SUCCESS) {
        old_.resize(size);
        existed_ = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type_, old_.data(),
                                &size) == ERROR_SUCCESS;
    }
}

UserSetting::~UserSetting() {
    // The old type and raw bytes are written back; a value that did not exist is deleted.
    if (existed_)
        RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), type_, old_.data(),
                        static_cast<DWORD>(old_.size()));
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str());
}

namespace {

const wchar_t* const childRun = L"MIGRATOR_CHILD_RUN";

// A program ended at its timeout leaves the desktop's settings as it had set them for a child
// run (a dense screen, visual styles off), for every later program. Each program that is no
// child run finds them as a fresh prefix has them.
const bool desktopAsFresh = [] {
    // A child run keeps what its parent set, such as LogPixels 144; only other runs reset, before
    // any test starts.
    if (GetEnvironmentVariableW(childRun, nullptr, 0) != 0)
        return false;
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
    const wchar_t active[] = L"1";
    RegSetKeyValueW(HKEY_CURRENT_USER,
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager", L"ThemeActive",
                    REG_SZ, active, sizeof active);
    return true;
}();

} // namespace

// The filter is widened character by character, so it must be plain ASCII.
int runThisProgram(const std::string& filter, const wchar_t* variable, const wchar_t* value) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" +
                           std::wstring(filter.begin(), filter.end());
    // Set before CreateProcessW so the child inherits them, then removed here so later children in
    // this run do not.
    SetEnvironmentVariableW(childRun, L"1");
    SetEnvironmentVariableW(variable, value);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &child);
    SetEnvironmentVariableW(variable, nullptr);
    SetEnvironmentVariableW(childRun, nullptr);
    if (!started)
        return -1;
    const platform::win32::ScopedHandle process(child.hProcess), thread(child.hThread);
    WaitForSingleObject(process.get(), 120000);
    // Stays 1 if the exit code cannot be read; a child still running after 120 s reports
    // STILL_ACTIVE rather than 0.
    DWORD code = 1;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

int runClassic(const std::string& filter) {
    // Visual styles are off for the child's lifetime and restored when runClassic returns.
    const UserSetting themeOff(L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager",
                               L"ThemeActive", L"0");
    return runThisProgram(filter, L"MIGRATOR_EXPECT_CLASSIC", L"1");
}

bool classicExpected() {
    const char* value = std::getenv("MIGRATOR_EXPECT_CLASSIC");
    return value && std::string(value) == "1";
}

void pumpFor(DWORD milliseconds) {
    const DWORD until = GetTickCount() + milliseconds;
    // Runs at least one pass even for 0 ms, waiting up to 10 ms for new input between passes.
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The quit request is the application's to take.
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (static_cast<LONG>(until - GetTickCount()) > 0);
}

bool pumpUntil(const std::function<bool()>& condition, DWORD milliseconds) {
    const DWORD until = GetTickCount() + milliseconds;
    // True at once if the condition already holds; it is checked again after each 10 ms pump.
    while (!condition()) {
        if (static_cast<LONG>(until - GetTickCount()) <= 0)
            return false;
        pumpFor(10);
    }
    return true;
}

void pointerAt(HWND window, POINT client) {
    ClientToScreen(window, &client);
    SetCursorPos(client.x, client.y);
    // The pause lets the move reach the window before the next input.
    pumpFor(60);
}

void mouseButton(bool down) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
    pumpFor(60);
}

void key(WORD virtualKey, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
    pumpFor(60);
}

void sendKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (const WORD k : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = k;
        inputs.push_back(input);
    }
    // Keys are released in reverse order after all presses, in one SendInput call: {VK_MENU,
    // VK_F4} gives Alt down, F4 down, F4 up, Alt up. Nothing is pumped afterwards.
    for (auto k = keys.end(); k != keys.begin();) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *--k;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void doubleClick(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    INPUT presses[4] = {};
    for (int i = 0; i < 4; ++i) {
        presses[i].type = INPUT_MOUSE;
        // Even entries press and odd ones release, making two clicks at the window's centre;
        // nothing is pumped afterwards.
        presses[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    }
    SendInput(4, presses, sizeof(INPUT));
}

void tap(WORD virtualKey) {
    // Each half pumps for 60 ms, so the press is handled before the release is sent.
    key(virtualKey, true);
    key(virtualKey, false);
}
