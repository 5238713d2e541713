#include "Recorder.h"
#include "migration/IniFiles.h"
#include "migration/MigrationRun.h"

#include <cstdio>

std::string logLine(std::string_view kind, std::u16string_view text) {
    return std::string(kind) + " " + utf8(text);
}

void Recorder::SetStatus(const std::u16string& text) {
    calls.push_back(logLine("status", text));
}
void Recorder::SetProgressMax(int maximum) {
    calls.push_back("max " + std::to_string(maximum));
}
void Recorder::SetProgressPosition(int position) {
    calls.push_back("position " + std::to_string(position));
}
void Recorder::SetProgressBetween(int position, double share) {
    char text[64];
    std::snprintf(text, sizeof text, "between %d %.3f", position, share);
    calls.push_back(text);
}
void Recorder::DisableButton() {
    calls.push_back("disable");
}
void Recorder::ProcessMessages() {
    calls.push_back("pump");
    if (onPump)
        onPump();
}
void Recorder::ShowMessage(const std::u16string& text) {
    calls.push_back(logLine("box", text));
}
void Recorder::Terminate() {
    calls.push_back("terminate");
}

std::u16string recordRun(Recorder& window, const std::u16string& baseFolder) {
    try {
        RunMigration(window, baseFolder);
    } catch (const EIniFileException& error) {
        return error.Message();
    }
    return {};
}

std::vector<std::string> Recorder::steps() const {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].starts_with("between ")) {
            if (i + 1 < calls.size() && calls[i + 1] == "pump")
                ++i;
            continue;
        }
        kept.push_back(calls[i]);
    }
    return kept;
}
