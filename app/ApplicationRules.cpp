/*
 * Pure text rules for the window title, the error box and message boxes, used by each front end.
 */
#include "app/ApplicationRules.h"

#include "platform/Unicode.h"

std::u16string ApplicationTitle(std::u16string_view exeName, std::u16string_view delimiters) {
    const auto last = exeName.find_last_of(delimiters);
    std::u16string name(last == std::u16string_view::npos ? exeName : exeName.substr(last + 1));
    // Without a full stop, find gives npos and substr keeps the whole name; the first character
    // keeps its case because the loop starts at 1.
    name = name.substr(0, name.find(u'.'));
    // Lower case as the platform gives it for the suite's alphabets, accented letters too.
    for (std::size_t i = 1; i < name.size(); ++i)
        name[i] = platform::lowerCase(name[i]);
    return name;
}

std::u16string ErrorBoxText(std::u16string_view message) {
    std::u16string text(message);
    // Codes up to the full stop's, such as '!' or '.', get nothing added: "Erro!!!" stays as it
    // is, while "Falha" becomes "Falha.".
    if (!text.empty() && text.back() > u'.')
        text += u'.';
    return text;
}

std::u16string MessageBoxText(std::u16string_view text, std::u16string_view lineBreak) {
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r') {
            result += text[i];
            continue;
        }
        result += lineBreak;
        // Only CR is replaced, and a lone LF is copied as it is: "a\r\nb\rc" with "\n" gives
        // "a\nb\nc".
        if (i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return result;
}
