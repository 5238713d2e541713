#pragma once

// Whether this program runs under Wine, which lacks a few things that Windows has and does
// others its own way; false outside the Windows build.
bool underWine();
