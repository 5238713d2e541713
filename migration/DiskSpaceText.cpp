/*
 * Turns a byte count into tenths of a MB or GB by integer arithmetic, prints them with a comma,
 * and builds the Portuguese warning from two such sizes.
 */
#include "migration/DiskSpaceText.h"

namespace {

// Tenths of unit in bytes, without overflow for any size.
std::uint64_t tenths(std::uint64_t bytes, std::uint64_t unit, bool roundUp) {
    // For example, 1 MB and a half plus one byte: the rest 524289 times 10 gives 5 tenths with a
    // remainder, so it becomes 16 rounded up ("1,6") and 15 rounded down ("1,5").
    const std::uint64_t rest = bytes % unit * 10;
    return bytes / unit * 10 + rest / unit + (roundUp && rest % unit != 0 ? 1 : 0);
}

std::u16string decimal(std::uint64_t tenths) {
    const std::string text = std::to_string(tenths / 10) + ',' + std::to_string(tenths % 10);
    return std::u16string(text.begin(), text.end());
}

} // namespace

std::u16string DiskSizeText(std::uint64_t bytes, bool roundUp) {
    constexpr std::uint64_t mb = std::uint64_t{1} << 20;
    const std::uint64_t inMb = tenths(bytes, mb, roundUp);
    // Below 10240 tenths (1024 MB) the size reads in MB; 1024 MB itself reads "1,0 GB", counted
    // again from the bytes so that it is rounded only once.
    if (inMb < 10240)
        return decimal(inMb) + u" MB";
    return decimal(tenths(bytes, mb << 10, roundUp)) + u" GB";
}

std::u16string InsufficientSpaceText(std::u16string_view volume, std::uint64_t needed,
                                     std::uint64_t available) {
    return u"Espaço insuficiente em disco para converter o banco de dados: são necessários " +
           DiskSizeText(needed, true) + u" livres em " + std::u16string(volume) + u", há " +
           DiskSizeText(available, false) + u". Libere espaço e execute o Migrador de novo.";
}
