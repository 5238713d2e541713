/*
 * Lays out a copy of the suite in a folder and reads it back for tests. Every path goes through
 * Suite::operator/, which applies the spelling given at construction. The settings files name the
 * database as base_ plus databaseName. addEverything writes the modules first, then the database,
 * then every settings file.
 */
#include "Installation.h"

#include "migration/PathRules.h"

namespace fs = std::filesystem;

const SettingsFile backOfficeIni{u"Talbrix/Quorvane.ini", u"ConfiguracaoLocal", u"CaminhoBanco"};
const SettingsFile kitchenIni{u"Talbrix/Brenmoor/Plessgard.ini", u"DADOS", u"BASEDADOS"};
const SettingsFile waiterIni{u"Talbrix/Hulvern/Hulvern.ini", u"DADOS", u"BASEDADOS"};
const SettingsFile transportIni{u"Zorp/Quorvane.ini", u"ConfiguracaoLocal", u"CaminhoBanco"};
const SettingsFile pointOfSaleIni{u"Kestal/Quorvane.ini", u"ConfiguracaoLocal", u"CaminhoBanco"};
const SettingsFile fiscalIni{u"Kestal/Trusket.ini", u"ConfiguracaoLocal", u"CaminhoBancoServer"};
const SettingsFile* const allSettingsFiles[6] = {&backOfficeIni, &kitchenIni,     &waiterIni,
                                                 &transportIni,  &pointOfSaleIni, &fiscalIni};

std::string settingsText(const SettingsFile& s, const std::u16string& value) {
    // The text is built as UTF-16 and then passed through ansi. Only value varies between two
    // texts, so a test can compare a whole file after the run.
    return ansi(u"; Configuração do módulo\r\n[Geral]\r\nVersao=9.3.12.4\r\n[" + s.section +
                u"]\r\nServidor=localhost\r\n" + s.key + u"=" + value + u"\r\nPorta=3050\r\n");
}

std::string Suite::databaseContent(std::size_t size) {
    std::string bytes(size, '\0');
    // Values stay in 0 to 250: byte 0 is 0 and byte 1 is 138. From offset 4096 on, each byte gains
    // one more before the modulo for every further 4096 bytes.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + i / 4096) % 251);
    return bytes;
}

Suite::Suite(fs::path folder, std::u16string base, Spelling stored)
    : folder_(std::move(folder)), base_(std::move(base)), stored_(std::move(stored)) {}

fs::path Suite::operator/(std::u16string_view relative) const {
    // Without a spelling, relative is appended as given; with one, the spelling decides the name
    // stored on disk.
    return stored_ ? folder_ / stored_(relative) : folder_ / relative;
}

void Suite::addModules(bool backOffice, bool transport, bool pointOfSale) {
    if (backOffice)
        writeBytes(*this / u"Talbrix/Talbrix.exe", "MZ");
    if (transport)
        writeBytes(*this / u"Zorp/Zorp.exe", "MZ");
    if (pointOfSale)
        writeBytes(*this / u"Kestal/Ombrive.exe", "MZ");
    // The database folder and the two module folders are made whether or not any executable was
    // asked for.
    fs::create_directories(*this / u"Talbrix/Database/Gestão");
    fs::create_directories(*this / u"Talbrix/Brenmoor");
    fs::create_directories(*this / u"Talbrix/Hulvern");
}

void Suite::addDatabase(std::size_t size) {
    database = databaseContent(size);
    writeBytes(*this / databaseName, database);
}

void Suite::linkDatabase(const fs::path& master) {
    fs::create_directories((*this / databaseName).parent_path());
    // The hard link needs master on the same file system and no file at that name yet;
    // std::filesystem throws otherwise.
    fs::create_hard_link(master, *this / databaseName);
}

void Suite::addSettings(const SettingsFile& s, const std::u16string& value) {
    writeBytes(*this / s.file, settingsText(s, value));
}

void Suite::addAllSettings(const std::u16string& value) {
    for (const auto* s : allSettingsFiles)
        addSettings(*s, value);
}

void Suite::addEverything(std::size_t databaseSize) {
    addModules(true, true, true);
    addDatabase(databaseSize);
    // Settings name databasePath(), the path as the tool sees it, not the folder's own path.
    addAllSettings(databasePath());
}

std::u16string Suite::databasePath() const {
    return base_ + std::u16string(databaseName);
}

std::u16string Suite::newDatabasePath() const {
    return NewDatabasePath(databasePath());
}

std::string Suite::bytes(std::u16string_view relative) const {
    return readBytes(*this / relative);
}

bool Suite::exists(std::u16string_view relative) const {
    return fs::exists(*this / relative);
}

std::map<std::string, std::string> Suite::snapshot() const {
    return ::snapshot(folder_);
}
