#include "migration/MigrationRun.h"

#include "migration/DiskSpaceText.h"
#include "migration/IniFiles.h"
#include "migration/LongWork.h"
#include "migration/PathRules.h"
#include "migration/RoomRule.h"
#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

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
            databasePath = readKey(settings, u"ConfiguracaoLocal", u"CaminhoBanco");
            window_.SetProgressPosition(1);
            window_.ProcessMessages();
        }
        window_.SetStatus(u"Obtendo a extenção do banco Quorvane.ini");
        const bool gdb = HasGdbExtension(databasePath);
        window_.SetStatus(u"Colocando a nova extenção no arquivo");
        const std::u16string newPath = NewDatabasePath(databasePath);

        // Every file operation on the database takes the file that its path names here: the
        // settings of a server and of its terminals may name it through the database server.
        const std::u16string newFile = LocalDatabaseFile(newPath);
        if (gdb && !platform::fileExists(newFile, true) &&
            !convert(LocalDatabaseFile(databasePath), newFile))
            return false;
        write(backOfficeRow, newPath);
        return true;
    }

    // Moves the database to the backup name and copies it to its new name. False when
    // the run has ended here; then no settings file has been written.
    bool convert(const std::u16string& databaseFile, const std::u16string& newFile) {
        const std::u16string backup = name(names::backupDatabase);
        // What a run that was stopped left of its copies takes the room that this one needs.
        platform::removeTemporaries(newFile);
        platform::removeTemporaries(backup);
        // Better not to start than to move the database and copy for minutes until the disk
        // is full: every step back is a risk of its own. Where the backup name is taken, the
        // move fails, and its warning names the cause.
        const bool databaseHere = platform::fileExists(databaseFile, true);
        const bool backupTaken = databaseHere && !platform::fileAbsent(backup);
        if (const auto shortage =
                backupTaken ? std::nullopt : spaceLacking(databaseFile, databaseHere, backup)) {
            end(InsufficientSpaceText(shortage->volume, shortage->needed, shortage->available));
            return false;
        }
        Conversion outcome;
        {
            LongWork work(window_, 1);
            const DatabaseWork going(window_, [&] { endSession(work, databaseFile, backup); });
            outcome = moveAndCopy(work, databaseFile, backup, newFile);
        }
        switch (outcome) {
        case Conversion::done:
            window_.SetProgressPosition(2);
            window_.ProcessMessages();
            return true;
        case Conversion::databaseInUse:
            end(databaseInUseText);
            return false;
        case Conversion::failed:
            end(conversionErrorText);
            return false;
        case Conversion::sessionEnded:
            window_.Terminate();
            return false;
        }
        return false;
    }

    enum class Conversion { done, databaseInUse, failed, sessionEnded };

    // While it lives, the database is on its way between its names.
    class DatabaseWork {
    public:
        DatabaseWork(WindowServices& window, std::function<void()> stop) : window_(window) {
            window_.BeginDatabaseWork(std::move(stop));
        }
        DatabaseWork(const DatabaseWork&) = delete;
        DatabaseWork& operator=(const DatabaseWork&) = delete;
        ~DatabaseWork() { window_.EndDatabaseWork(); }

    private:
        WindowServices& window_;
    };

    Conversion moveAndCopy(LongWork& work, const std::u16string& databaseFile,
                           const std::u16string& backup, const std::u16string& newFile) {
        try {
            window_.SetStatus(u"Alterando nome do arquivo de Backup");
            // The move takes half of the way to the next step where it copies, to another
            // volume, as many bytes as the copy after it.
            platform::FileResult move;
            work.run(0, 0.5, [&](const LongWork::Progress& progress) {
                move = platform::moveFile(databaseFile, backup, progress, work.stopToken());
                // Gone from its name, the database is moved, even where a flush after it failed.
                moved_ = move || move.sourceGone;
                return moved_;
            });
            const bool moveCopied = work.toldProgress();
            if (work.stopped())
                return Conversion::sessionEnded;
            // A database that is not there cannot be in use: an earlier run moved it, or this
            // is a terminal. Otherwise what stands at its name afterwards tells.
            if (!moved_ && move.failure != platform::FileFailure::absent &&
                platform::fileExists(databaseFile, true))
                return Conversion::databaseInUse;
            window_.SetStatus(u"Convertendo banco de GDB para FDB");
            const bool copied =
                moved_ || platform::fileExists(backup, true)
                    ? work.run(moveCopied ? 0.5 : 0, 1,
                               [&](const LongWork::Progress& progress) {
                                   return static_cast<bool>(platform::copyFile(
                                       backup, newFile, false, progress, work.stopToken()));
                               })
                    // Nothing to convert on this machine: a terminal of a server, whose
                    // settings still move to the new name. Only where the system says so,
                    // though: a database that cannot be looked at is not missing.
                    : platform::fileAbsent(databaseFile) && platform::fileAbsent(backup);
            if (copied && !work.stopped())
                return Conversion::done;
        } catch (...) {
        }
        if (moved_ && !work.stopped())
            putBack(databaseFile, backup, work);
        return work.stopped() ? Conversion::sessionEnded : Conversion::failed;
    }

    // The session ends under the run, from inside one of its pumps. The work under way stops,
    // and the copy's temporary goes with it; a database that went to the backup name by a
    // rename comes back the same way before the window answers, so that the machine starts
    // again with the installation as it was. One that would have to be copied back stays whole
    // under the backup name, from which the next run converts it.
    void endSession(LongWork& work, const std::u16string& databaseFile,
                    const std::u16string& backup) {
        work.stop();
        if (moved_ && !platform::fileExists(databaseFile, true))
            platform::moveFile(backup, databaseFile, {}, work.stopToken());
    }

    // What the room rule needs to know of the disks: the copy is made from the database where
    // it is here to be moved, from the backup otherwise. What cannot be known here is not
    // guarded: the copy still fails safely.
    static std::optional<Shortage> spaceLacking(const std::u16string& databaseFile,
                                                bool fromDatabase, const std::u16string& backup) {
        const std::u16string& source = fromDatabase ? databaseFile : backup;
        const auto size = platform::fileSize(source);
        const auto taken = platform::fileSpaceTaken(source);
        // The database's path spells the folder as its user does, the new one in capitals.
        const auto here = platform::diskSpace(databaseFile);
        if (!size || !taken || !here)
            return std::nullopt;
        std::optional<Volume> backupVolume;
        if (const auto there = fromDatabase ? platform::diskSpace(backup) : std::nullopt)
            backupVolume = Volume{there->volume, there->available};
        return RoomLacking(*size, *taken, {here->volume, here->available}, backupVolume);
    }

    // The settings must never name a database that is not there: after a failed copy the
    // database goes back under the name they still hold. A virus scanner opens a file just
    // renamed or written, and while it holds the backup the rename is refused: it is tried
    // again, the window answering in between, for a while and as long as nothing else has
    // taken the name. When it cannot go back, it stays whole under the backup name, from
    // which a second run copies it.
    void putBack(const std::u16string& databaseFile, const std::u16string& backup, LongWork& work) {
        const auto giveUp = std::chrono::steady_clock::now() + putBackFor;
        while (!work.run([&](const LongWork::Progress& progress) {
            return static_cast<bool>(
                platform::moveFile(backup, databaseFile, progress, work.stopToken()));
        }) && !work.stopped() &&
               !platform::fileExists(databaseFile, true) &&
               std::chrono::steady_clock::now() < giveUp)
            work.pause(LongWork::pumpEvery * 2);
    }

    static constexpr std::chrono::seconds putBackFor{2};

    void rewrite(const SettingsRow& row) {
        std::u16string databasePath;
        {
            TIniFile settings(name(row.file));
            databasePath = readKey(settings, row.section, row.key);
        }
        write(row, NewDatabasePath(databasePath));
    }

    // A key that cannot be read reads as empty, and its file's path would be written back as
    // "FDB" over the one it stores, should the file let go before the write. So a settings file
    // that stands there and cannot be read stops the run as a failed write does, with
    // EIniFileException, and nothing is written to it.
    static std::u16string readKey(TIniFile& settings, const std::u16string& section,
                                  const std::u16string& key) {
        if (!platform::profileReadable(settings.FileName()))
            throw EIniFileException(u"Unable to read " + settings.FileName());
        return settings.ReadString(section, key, u"");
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
    // The database left its name in this run: set by the move's thread, read once it ends.
    bool moved_ = false;
};

} // namespace

void RunMigration(WindowServices& window, const std::u16string& baseFolder) {
    Run(window, baseFolder).execute();
}
