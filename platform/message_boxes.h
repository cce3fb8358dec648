#pragma once

#include <QString>

namespace platform {

// The two modal boxes every command reports through. Both are captioned with the
// application's title, have a single OK button that Enter presses, and return when closed.

// An expected problem: the text alone, no icon.
void ShowInformation(const QString& text);

// An error that ended a command: error icon and the error's message, with a full stop
// added when the message's last character sorts after ".".
void ShowGeneralError(const QString& message);

// The text ShowGeneralError shows for a message.
QString GeneralErrorText(const QString& message);

} // namespace platform
