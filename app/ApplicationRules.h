#pragma once

// The rules behind the application object's texts, the same for every front end; pure, so
// every case can be tested on every build.

#include <string>
#include <string_view>

// The file name after the last of the delimiters, cut before its first full stop, with
// every character after the first lower-cased: "C:\Suite\MIGRADOR.EXE" gives "Migrador".
std::u16string ApplicationTitle(std::u16string_view exeName, std::u16string_view delimiters);

// The error box's text: a full stop is added when the message is not empty and its last
// character's code lies above that of the full stop.
std::u16string ErrorBoxText(std::u16string_view message);

// A message box begins a new line at each carriage return; a CR LF pair is one break. Each
// break is written as lineBreak, the toolkit's own.
std::u16string MessageBoxText(std::u16string_view text, std::u16string_view lineBreak);

// The error box's message when the platform makes no main window: without it the program has
// nothing to show, and ends.
inline constexpr std::u16string_view MainWindowErrorText =
    u"Erro ao criar a janela do programa, entre em contato com o Suporte!!!";

// Why the session should not end yet, as Windows shows it to a user who logs off or restarts
// while the database is being converted.
inline constexpr std::u16string_view SessionEndBlockedText =
    u"Convertendo o banco de dados. Aguarde o fim da conversão.";
