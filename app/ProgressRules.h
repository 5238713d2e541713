#pragma once

// How the run's progress reaches the bar, the same for every front end. The bar's range is
// finer than the run's steps, so that long work between two steps moves it a little at a
// time; at each step it shows exactly what a bar whose range counts whole steps would.

// Bar units in one step of the run: on any screen finer than a pixel.
inline constexpr int ProgressUnitsPerStep = 1000;

// The bar's units for a number of whole steps; counts too large for the bar's range stand at
// its largest, negative ones at zero.
int ProgressUnits(int steps);

// The bar's units for share (0 to 1) of the way from position to the next step, short of the
// next step itself.
int ProgressUnits(int position, double share);
