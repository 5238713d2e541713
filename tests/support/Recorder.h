#pragma once

#include "Text.h"
#include "migration/WindowServices.h"

#include <functional>
#include <string>
#include <vector>

// Stands in for the main window: logs every call of the run in order, as readable
// UTF-8 lines ("status ...", "max 8", "position 3", "between 1 0.250", "pump", "box ...",
// "terminate", "database work").
class Recorder : public WindowServices {
public:
    void SetStatus(const std::u16string& text) override;
    void SetProgressMax(int maximum) override;
    void SetProgressPosition(int position) override;
    void SetProgressBetween(int position, double share) override;
    void DisableButton() override;
    void ProcessMessages() override;
    void ShowMessage(const std::u16string& text) override;
    void Terminate() override;
    void BeginDatabaseWork(std::function<void()> stop) override;
    void EndDatabaseWork() override;

    std::vector<std::string> calls;
    // The calls without those of long work, the bar's moves between two steps and the pump
    // after each, whose number depends on how fast the disk is, and without the start and end
    // of the database's work ("database work", "database work done").
    std::vector<std::string> steps() const;
    // What the run gave to call where the session ends during the database's work; empty
    // outside it.
    std::function<void()> endSession;
    // Runs at every pump, as a window would dispatch what is waiting.
    std::function<void()> onPump;
    // Runs after every call, with its line, once it is logged.
    std::function<void(const std::string& call)> onCall;

private:
    void log(std::string call);
};

// A line of the log, as the recorder and the migration's console program write it: the
// kind ("box", "status", "error"), then the text.
std::string logLine(std::string_view kind, std::u16string_view text);

// Runs the migration on baseFolder with window in place of the main window. A settings file
// that cannot be written, or read, ends the run with EIniFileException, which the program
// shows in its error box: the result is its message, empty when the run ended by itself.
std::u16string recordRun(Recorder& window, const std::u16string& baseFolder);
