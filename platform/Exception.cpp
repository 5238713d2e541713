/*
 * Builds errors that carry their message in UTF-16 and UTF-8, and reads back the message of any
 * caught error.
 */
#include "platform/Exception.h"

#include "platform/Unicode.h"

Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(platform::utf16ToUtf8(message_).value_or("?")) {}

std::u16string CaughtErrorMessage() {
    try {
        // Rethrows the error in flight so that its type picks the handler below.
        throw;
    } catch (const Exception& error) {
        return error.Message();
    } catch (const std::exception& error) {
        return platform::utf8ToUtf16(error.what()).value_or(u"?");
    } catch (...) {
        return u"?";
    }
}
