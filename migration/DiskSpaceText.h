#pragma once

// How the tool tells a user that the disk lacks room for the database's copy.

#include <cstdint>
#include <string>
#include <string_view>

// A size as Windows shows it to a Brazilian user: in MB or GB of 1024, with one decimal after
// a comma ("6,2 GB"), rounded up or down to it.
std::u16string DiskSizeText(std::uint64_t bytes, bool roundUp);

// The box of a conversion that would not fit: what is needed on volume, rounded up, and what
// is free there, rounded down, so that the two never read alike.
std::u16string InsufficientSpaceText(std::u16string_view volume, std::uint64_t needed,
                                     std::uint64_t available);
