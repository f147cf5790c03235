#pragma once
// The look both rates windows give their grid and their web-site link at load.
namespace gantry {

class DataGrid;
class HotLink;

// An empty caption, bold headers, automatic scroll bars, the window's background colour around the rows, a
// single border, the light row colour, and 50 twips of margin either side of a window `innerWidth` twips wide.
void SetUpRatesGrid(DataGrid& grid, int innerWidthTwips);
// The invitation to visit the maker's web site, its https target from the settings, underlined, across the
// whole inner width.
void SetUpWebSiteLink(HotLink& link, int innerWidthTwips);

}  // namespace gantry
