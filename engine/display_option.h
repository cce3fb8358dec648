#pragma once

namespace engine {

// Which terms a result text lists: the item index of the display options radio group.
// NoneSelected stands for any other index (no item selected): it lists no term, so the text is
// the empty-result marker "." and an impossible index never invents a selection.
enum class DisplayOption { All = 0, OddOnly = 1, EvenOnly = 2, NoneSelected = -1 };

// The option for a radio group item index.
constexpr DisplayOption DisplayOptionFromItemIndex(int itemIndex)
{
    switch (itemIndex) {
    case 0:
        return DisplayOption::All;
    case 1:
        return DisplayOption::OddOnly;
    case 2:
        return DisplayOption::EvenOnly;
    default:
        return DisplayOption::NoneSelected;
    }
}

} // namespace engine
