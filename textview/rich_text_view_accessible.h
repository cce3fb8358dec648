#pragma once

class RichTextView;

// Makes screen readers see every RichTextView as an editable multi-line text; idempotent.
void InstallRichTextViewAccessibleFactory();

// Tells assistive technology about a change of view's text (positions as in the document).
void NotifyAccessibleTextChange(RichTextView* view, int from, int removed, int added);
