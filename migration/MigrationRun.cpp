#include "migration/MigrationRun.h"

#include "migration/IniFiles.h"
#include "migration/PathRules.h"
#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

// Every name the tool uses itself, relative to its own folder.
namespace names {
const std::u16string backOfficeExe = u"Talbrix/Talbrix.exe";
const std::u16string backOfficeIni = u"Talbrix/Quorvane.ini";
const std::u16string backupDatabase = u"Talbrix/Database/BANCOANT9313.GDB";
const std::u16string kitchenIni = u"Talbrix/Brenmoor/Plessgard.ini";
const std::u16string waiterServerIni = u"Talbrix/Hulvern/Hulvern.ini";
const std::u16string transportExe = u"Zorp/Zorp.exe";
const std::u16string transportIni = u"Zorp/Quorvane.ini";
const std::u16string pointOfSaleExe = u"Kestal/Ombrive.exe";
const std::u16string pointOfSaleIni = u"Kestal/Quorvane.ini";
const std::u16string fiscalIni = u"Kestal/Trusket.ini";

const std::size_t longest =
    std::max({backOfficeExe.size(), backOfficeIni.size(), backupDatabase.size(), kitchenIni.size(),
              waiterServerIni.size(), transportExe.size(), transportIni.size(),
              pointOfSaleExe.size(), pointOfSaleIni.size(), fiscalIni.size()});
} // namespace names

struct SettingsRow {
    const std::u16string& file;
    std::u16string section;
    std::u16string key;
    int position;
};

const SettingsRow backOfficeRow{names::backOfficeIni, u"ConfiguracaoLocal", u"CaminhoBanco", 3};
const SettingsRow kitchenRow{names::kitchenIni, u"DADOS", u"BASEDADOS", 4};
const SettingsRow waiterServerRow{names::waiterServerIni, u"DADOS", u"BASEDADOS", 5};
const SettingsRow transportRow{names::transportIni, u"ConfiguracaoLocal", u"CaminhoBanco", 6};
const SettingsRow pointOfSaleRow{names::pointOfSaleIni, u"ConfiguracaoLocal", u"CaminhoBanco", 7};
const SettingsRow fiscalRow{names::fiscalIni, u"ConfiguracaoLocal", u"CaminhoBancoServer", 8};

const std::u16string successText = u"ALTERAÇÕES REALIZADAS COM SUCESSO!!!";
const std::u16string conversionErrorText =
    u"Erro ao converter o banco de dados, entre em contato com o Suporte!!!";
const std::u16string noBaseFolderText =
    u"Erro ao localizar a pasta do sistema, entre em contato com o Suporte!!!";
const std::u16string databaseInUseText =
    u"ATENÇÃO! \r\rNão foi possivel relizar os procedimentos de conversão!\r\r"
    u" Feche todas as conexões ao banco de dados!!!";

// The database's move, where it has to copy, and its copy take minutes for a large database
// on a slow disk, and Windows offers to end a window that has not answered for five seconds.
// So while they go the window is pumped at least every pumpEvery, and the bar moves from
// one step to the next with the share of the bytes done.
class LongWork {
public:
    static constexpr std::chrono::milliseconds pumpEvery{50};

    LongWork(WindowServices& window, int position) : window_(window), position_(position) {}

    // The progress of a part of the work that takes the share of the step from "from" to "to".
    platform::Progress part(double from, double to) {
        return [this, from, to](std::uint64_t done, std::uint64_t total) {
            if (!due())
                return;
            const double share =
                total == 0 ? 1.0
                           : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
            window_.SetProgressBetween(position_, from + (to - from) * share);
            window_.ProcessMessages();
        };
    }

    // For work that takes the run no further: the window answers and the bar stays.
    platform::Progress standingStill() {
        return [this](std::uint64_t, std::uint64_t) {
            if (due())
                window_.ProcessMessages();
        };
    }

private:
    using Clock = std::chrono::steady_clock;

    bool due() {
        const auto now = Clock::now();
        if (now - lastPump_ < pumpEvery)
            return false;
        lastPump_ = now;
        return true;
    }

    WindowServices& window_;
    const int position_;
    Clock::time_point lastPump_ = Clock::now();
};

class Run {
public:
    Run(WindowServices& window, const std::u16string& baseFolder)
        : window_(window), baseFolder_(baseFolder) {}

    void execute() {
        window_.DisableButton();
        window_.SetProgressMax(8);
        window_.SetProgressPosition(0);
        window_.ProcessMessages();
        // Without the tool's own folder every name would be taken from whatever folder it
        // was started in, where another installation, or none, may lie. In a folder too deep
        // for the system's names, a module would count as not installed.
        if (baseFolder_.empty() ||
            baseFolder_.size() + names::longest > platform::longestPathName()) {
            end(noBaseFolderText);
            return;
        }

        if (exists(names::backOfficeExe)) {
            if (!migrateBackOffice())
                return;
            rewrite(kitchenRow);
            rewrite(waiterServerRow);
        }
        if (exists(names::transportExe))
            rewrite(transportRow);
        if (exists(names::pointOfSaleExe)) {
            rewrite(pointOfSaleRow);
            rewrite(fiscalRow);
        }
        window_.SetStatus(successText);
        end(successText);
    }

private:
    std::u16string name(const std::u16string& relative) const {
        return JoinPath(baseFolder_, relative);
    }

    bool exists(const std::u16string& relative) const {
        return platform::fileExists(name(relative), true);
    }

    // False when the run has ended here.
    bool migrateBackOffice() {
        window_.SetStatus(u"Carregando o arquivo Quorvane.ini");
        std::u16string databasePath;
        {
            TIniFile settings(name(names::backOfficeIni));
            window_.SetStatus(u"Obtendo o caminho do banco");
            databasePath = settings.ReadString(u"ConfiguracaoLocal", u"CaminhoBanco", u"");
            window_.SetProgressPosition(1);
            window_.ProcessMessages();
        }
        window_.SetStatus(u"Obtendo a extenção do banco Quorvane.ini");
        const bool gdb = HasGdbExtension(databasePath);
        window_.SetStatus(u"Colocando a nova extenção no arquivo");
        const std::u16string newPath = NewDatabasePath(databasePath);

        if (gdb && !platform::fileExists(newPath, true) && !convert(databasePath, newPath))
            return false;
        write(backOfficeRow, newPath);
        return true;
    }

    // Moves the database to the backup name and copies it to its new name. False when
    // the run has ended here; then no settings file has been written.
    bool convert(const std::u16string& databasePath, const std::u16string& newPath) {
        // The move copies only to another volume, and then as many bytes as the copy after
        // it: each takes half of the way to the next step.
        LongWork work(window_, 1);
        bool moved = false;
        try {
            window_.SetStatus(u"Alterando nome do arquivo de Backup");
            bool moveCopied = false;
            const platform::Progress moving = work.part(0, 0.5);
            moved = platform::moveFile(databasePath, name(names::backupDatabase),
                                       [&](std::uint64_t done, std::uint64_t total) {
                                           moveCopied = true;
                                           moving(done, total);
                                       });
            // The move's own answer cannot tell a database in use from one already moved
            // by an earlier run; what stands at its name afterwards can.
            if (platform::fileExists(databasePath, true)) {
                end(databaseInUseText);
                return false;
            }
            window_.SetStatus(u"Convertendo banco de GDB para FDB");
            if (platform::copyFile(name(names::backupDatabase), newPath, false,
                                   work.part(moveCopied ? 0.5 : 0, 1))) {
                window_.SetProgressPosition(2);
                window_.ProcessMessages();
                return true;
            }
        } catch (...) {
        }
        if (moved)
            putBack(databasePath, work);
        end(conversionErrorText);
        return false;
    }

    // The settings must never name a database that is not there: after a failed copy the
    // database goes back under the name they still hold. A virus scanner opens a file just
    // renamed or written, and while it holds the backup the rename is refused: it is tried
    // again, the window answering in between, for a while and as long as nothing else has
    // taken the name. When it cannot go back, it stays whole under the backup name, from
    // which a second run copies it.
    void putBack(const std::u16string& databasePath, LongWork& work) {
        const auto giveUp = std::chrono::steady_clock::now() + putBackFor;
        while (
            !platform::moveFile(name(names::backupDatabase), databasePath, work.standingStill()) &&
            !platform::fileExists(databasePath, true) &&
            std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(LongWork::pumpEvery);
            window_.ProcessMessages();
        }
    }

    static constexpr std::chrono::seconds putBackFor{2};

    void rewrite(const SettingsRow& row) {
        std::u16string databasePath;
        {
            TIniFile settings(name(row.file));
            databasePath = settings.ReadString(row.section, row.key, u"");
        }
        write(row, NewDatabasePath(databasePath));
    }

    // A failed write raises EIniFileException, which ends the run without Terminate.
    void write(const SettingsRow& row, const std::u16string& value) {
        TIniFile settings(name(row.file));
        window_.SetStatus(u"Alterando extenção do banco no arquivo " + row.file);
        settings.WriteString(row.section, row.key, value);
        window_.SetProgressPosition(row.position);
        window_.ProcessMessages();
    }

    void end(const std::u16string& message) {
        window_.ShowMessage(message);
        window_.Terminate();
    }

    WindowServices& window_;
    const std::u16string baseFolder_;
};

} // namespace

void RunMigration(WindowServices& window, const std::u16string& baseFolder) {
    Run(window, baseFolder).execute();
}
