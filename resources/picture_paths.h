#pragma once

namespace resources {

// Where the compiled-in pictures are found; link tarvolin_resources to have them.

// 48 x 48, 24-bit: the application's icon.
inline constexpr char MainIcon[] = ":/pictures/mainicon.png";
// 285 x 177, 57-colour palette: the About box's background.
inline constexpr char AboutBackground[] = ":/pictures/about_background.png";
// 72 x 72 JPEG: the About box's portrait.
inline constexpr char AboutPortrait[] = ":/pictures/about_portrait.jpg";
// 48 x 48 RGBA: the tile laid over the About box's background.
inline constexpr char AboutTile[] = ":/pictures/about_tile.png";

} // namespace resources
