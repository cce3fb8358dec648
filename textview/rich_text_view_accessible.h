#pragma once

namespace textview {

// Makes screen readers see every RichTextView as an editable multi-line text; idempotent. The
// application calls it once (TApplication); a program or test that shows a view without the
// application object calls it itself.
void InstallRichTextViewAccessibleFactory();

} // namespace textview
