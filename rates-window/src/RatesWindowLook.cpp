/*
 * Sets the look of the rates grid and the web-site link: the grid gets a bold header, automatic
 * scroll bars, the window's background and a tinted row colour, and is stretched to the inner
 * width less a margin at each end, while the link spans the whole inner width, underlined.
 */
#include "rateswindow/RatesWindowLook.h"

#include "support/DataGrid.h"
#include "support/HotLink.h"
#include "support/Twips.h"
#include "support/VexoDummyRoutines.h"

namespace gantry {

namespace {
constexpr std::uint32_t kRowColorBgr = 0xEFEBD6;  // red 214, green 235, blue 239
constexpr int kGridMarginTwips = 50;
}  // namespace

void SetUpRatesGrid(DataGrid& grid, int innerWidthTwips) {
  grid.SetCaption(QString());
  grid.SetHeaderBold(true);
  grid.SetScrollBars(kScrollAutomatic);
  grid.SetBackColor(grid.window()->palette().color(QPalette::Window));
  grid.SetBorderStyle(1);
  const QRect place = grid.geometry();
  // Margins at both ends: an inner width of 9000 twips puts the grid at 50 twips, 8900 twips wide,
  // each converted to pixels.
  grid.setGeometry(TwipsToPixels(kGridMarginTwips), place.y(),
                   TwipsToPixels(innerWidthTwips - 2 * kGridMarginTwips), place.height());
  grid.SetRowColor(ColorFromBgr(kRowColorBgr));
}

void SetUpWebSiteLink(HotLink& link, int innerWidthTwips) {
  link.setText(QStringLiteral("Visit the Gantry web site for more shipping tools"));
  link.SetLink(HttpsPrefix() + WebSiteHost());
  QFont font = link.font();
  font.setUnderline(true);
  link.setFont(font);
  const QRect place = link.geometry();
  link.setGeometry(0, place.y(), TwipsToPixels(innerWidthTwips), place.height());
}

}  // namespace gantry
