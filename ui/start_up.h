#pragma once

namespace ui {

// What the program does as it starts, inside the application object: its icon and title,
// then its windows (the main window first, which makes it the main form).
void StartUp();

} // namespace ui
