/*
 * Turns each WindowServices call into a text line through log, which appends it to calls and then
 * hands it to onCall. recordRun drives the migration against a recorder, and steps filters the
 * finished log.
 */
#include "Recorder.h"
#include "migration/IniFiles.h"
#include "migration/MigrationRun.h"

#include <cstdio>

// The kind and text are joined by one space, e.g. "status Copiando".
std::string logLine(std::string_view kind, std::u16string_view text) {
    return std::string(kind) + " " + utf8(text);
}

void Recorder::SetStatus(const std::u16string& text) {
    log(logLine("status", text));
}
void Recorder::SetProgressMax(int maximum) {
    log("max " + std::to_string(maximum));
}
void Recorder::SetProgressPosition(int position) {
    log("position " + std::to_string(position));
}
void Recorder::SetProgressBetween(int position, double share) {
    char text[64];
    // The share gets three decimals: position 1 and share 0.25 give "between 1 0.250".
    std::snprintf(text, sizeof text, "between %d %.3f", position, share);
    log(text);
}
void Recorder::DisableButton() {
    log("disable");
}
void Recorder::ProcessMessages() {
    log("pump");
    // "pump" is logged before onPump runs, so the lines of whatever onPump sets off come after it.
    if (onPump)
        onPump();
}
void Recorder::log(std::string call) {
    calls.push_back(std::move(call));
    if (onCall)
        onCall(calls.back());
}
void Recorder::ShowMessage(const std::u16string& text) {
    log(logLine("box", text));
}
void Recorder::Terminate() {
    log("terminate");
}
void Recorder::BeginDatabaseWork(std::function<void()> stop) {
    // Kept until EndDatabaseWork clears it.
    endSession = std::move(stop);
    log("database work");
}
void Recorder::EndDatabaseWork() {
    endSession = nullptr;
    log("database work done");
}

std::u16string recordRun(Recorder& window, const std::u16string& baseFolder) {
    try {
        // Only EIniFileException is caught; any other exception leaves recordRun.
        RunMigration(window, baseFolder);
    } catch (const EIniFileException& error) {
        return error.Message();
    }
    return {};
}

std::vector<std::string> Recorder::steps() const {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Both "database work" and "database work done" share this prefix and are dropped.
        if (calls[i].starts_with("database work"))
            continue;
        if (calls[i].starts_with("between ")) {
            // Only a pump right after a between is dropped: "between 1 0.250", "pump", "position
            // 2" keeps "position 2" alone, while a pump elsewhere stays.
            if (i + 1 < calls.size() && calls[i + 1] == "pump")
                ++i;
            continue;
        }
        kept.push_back(calls[i]);
    }
    return kept;
}
