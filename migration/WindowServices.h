#pragma once

#include <functional>
#include <string>

// What the migration run asks of the window it runs in. The main window implements it;
// tests use a recorder that logs every call in order.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Reaches the screen at the next ProcessMessages.
    virtual void SetStatus(const std::u16string& text) = 0;
    virtual void SetProgressMax(int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    // Fills the bar share (0 to 1) of the way from position to the next one: long work
    // between two steps moves it with the work done.
    virtual void SetProgressBetween(int position, double share) = 0;
    // For good: nothing enables the button again.
    virtual void DisableButton() = 0;
    // Dispatches every waiting message and returns once none is left.
    virtual void ProcessMessages() = 0;
    // Modal; returns when the user has dismissed the box.
    virtual void ShowMessage(const std::u16string& text) = 0;
    // Posts the request to end and returns at once.
    virtual void Terminate() = 0;

    // The database is on its way between its names, from here to EndDatabaseWork: the window
    // asks the system not to end the session meanwhile. Where the system ends it all the same,
    // the window calls stop, from inside a pump, before it answers: stop returns once the work
    // has stopped and the database stands where the next start of the tool finds it. Never
    // while a box is up.
    virtual void BeginDatabaseWork(std::function<void()> stop) = 0;
    virtual void EndDatabaseWork() = 0;
};
