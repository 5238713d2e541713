#pragma once

// What the tool says, as its user reads it: written here once for every test, and never
// taken from the tool's own constants, so that a slip of the pen there fails a test.

#include <string>
#include <string_view>

namespace expected {

inline constexpr std::u16string_view caption = u"Atualizador para versão 9.3.13.x";

inline constexpr std::u16string_view success = u"ALTERAÇÕES REALIZADAS COM SUCESSO!!!";
// The run passes each line break as a lone CR; the boxes show it as a new line.
inline constexpr std::u16string_view warning =
    u"ATENÇÃO! \r\rNão foi possivel relizar os procedimentos de conversão!\r\r Feche todas as "
    u"conexões ao banco de dados!!!";
inline constexpr std::u16string_view conversionError =
    u"Erro ao converter o banco de dados, entre em contato com o Suporte!!!";
inline constexpr std::u16string_view noFolder =
    u"Erro ao localizar a pasta do sistema, entre em contato com o Suporte!!!";
inline constexpr std::u16string_view noWindow =
    u"Erro ao criar a janela do programa, entre em contato com o Suporte!!!";

// The box of a conversion that would not fit, with the sizes as the user reads them.
inline std::u16string insufficientSpace(std::u16string_view volume, std::u16string_view needed,
                                        std::u16string_view available) {
    return u"Espaço insuficiente em disco para converter o banco de dados: são necessários " +
           std::u16string(needed) + u" livres em " + std::u16string(volume) + u", há " +
           std::u16string(available) + u". Libere espaço e execute o Migrador de novo.";
}

// The status line through a run, step by step.
inline constexpr std::u16string_view loadingBackOffice = u"Carregando o arquivo Quorvane.ini";
inline constexpr std::u16string_view readingPath = u"Obtendo o caminho do banco";
inline constexpr std::u16string_view readingExtension = u"Obtendo a extenção do banco Quorvane.ini";
inline constexpr std::u16string_view puttingExtension = u"Colocando a nova extenção no arquivo";
inline constexpr std::u16string_view movingToBackup = u"Alterando nome do arquivo de Backup";
inline constexpr std::u16string_view converting = u"Convertendo banco de GDB para FDB";

// The status line while one settings file is rewritten, naming it as the run names it.
inline std::u16string rewriting(std::u16string_view file) {
    return u"Alterando extenção do banco no arquivo " + std::u16string(file);
}

// The error of a settings write that failed, naming the file as the run named it.
inline std::u16string unableToWrite(std::u16string_view file) {
    return u"Unable to write to " + std::u16string(file);
}

// The error of a settings file that stands there and cannot be read, named as the run named it.
inline std::u16string unableToRead(std::u16string_view file) {
    return u"Unable to read " + std::u16string(file);
}

} // namespace expected
