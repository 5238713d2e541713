#pragma once

#include "TempFolder.h"
#include "Text.h"

#include <functional>
#include <map>
#include <string>

// One settings file of the suite and the key the migration rewrites in it.
struct SettingsFile {
    std::u16string file, section, key;
};

extern const SettingsFile backOfficeIni, kitchenIni, waiterIni, transportIni, pointOfSaleIni,
    fiscalIni;
extern const SettingsFile* const allSettingsFiles[6];

// A settings file as the suite keeps them (ANSI text, CRLF): a comment and other sections
// and keys around the one the run rewrites, so that a test sees every other byte kept.
std::string settingsText(const SettingsFile& s, const std::u16string& value);

// The suite laid out in a folder as the tool finds it at a customer: the modules'
// executables, the database, and the settings files that name it.
class Suite {
public:
    static constexpr std::u16string_view databaseName = u"Talbrix/Database/Gestão/banco.gdb";
    static constexpr std::u16string_view newDatabaseName = u"Talbrix/Database/Gestão/BANCO.FDB";
    static constexpr std::u16string_view backupName = u"Talbrix/Database/BANCOANT9313.GDB";

    // A database of size bytes with a pattern that shows any byte moved or lost.
    static std::string databaseContent(std::size_t size);

    // The name a file or folder is stored under, from its name relative to the folder.
    using Spelling = std::function<std::u16string(std::u16string_view relative)>;

    // base is the folder as the tool names it, ending with its delimiter: the settings name
    // the database from there. It differs from the folder's own name where the tool sees the
    // folder through a mount or from under Wine. Names are stored as given unless stored says
    // otherwise.
    Suite(std::filesystem::path folder, std::u16string base, Spelling stored = {});

    std::filesystem::path operator/(std::u16string_view relative) const;
    const std::filesystem::path& path() const { return folder_; }
    const std::u16string& base() const { return base_; }
    std::u16string databasePath() const;
    // What the run writes into the settings for databasePath().
    std::u16string newDatabasePath() const;

    void addModules(bool backOffice, bool transport, bool pointOfSale);
    void addDatabase(std::size_t size = 64 * 1024);
    // The database as a link to master, which the run only renames and copies: a large one is
    // written once for many suites.
    void linkDatabase(const std::filesystem::path& master);
    void addSettings(const SettingsFile& s, const std::u16string& value);
    void addAllSettings(const std::u16string& value);
    // Everything of a full installation whose database still has to be converted.
    void addEverything(std::size_t databaseSize = 64 * 1024);

    std::string bytes(std::u16string_view relative) const;
    bool exists(std::u16string_view relative) const;
    // Every file below the folder with its bytes, to tell that nothing changed.
    std::map<std::string, std::string> snapshot() const;

    // What addDatabase wrote.
    std::string database;

private:
    std::filesystem::path folder_;
    std::u16string base_;
    Spelling stored_;
};

// The temporary folder of an Installation; a base of its own, so that it exists before the
// suite is laid out in it.
struct OwnTempFolder {
    TempFolder folder;
};

// A suite in a temporary folder of its own.
class Installation : public OwnTempFolder, public Suite {
public:
    Installation() : Suite(folder.path(), folder.base()) {}
};
