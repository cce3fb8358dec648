#pragma once

#include <string>
#include <string_view>

namespace engine {

// UTF-8 for any UTF-16 text: an unpaired surrogate becomes U+FFFD instead of failing,
// since the text may be whatever the user pasted into a field.
std::string Utf8FromUtf16(std::u16string_view text);

} // namespace engine
