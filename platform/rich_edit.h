#pragma once

#include <QTextCharFormat>
#include <QTextEdit>

#include <cstdint>
#include <optional>

// The result pane: a rich-text editor that the program appends formatted text to, and
// that the user may edit freely. Positions count each line break as one character.
class TRichEdit : public QTextEdit {
    Q_OBJECT

public:
    // Qt lays out one paragraph as a whole and silently shows nothing beyond about 68
    // million characters in one paragraph; the pane refuses lines longer than this.
    static constexpr std::uint64_t MaxLineLength = 60'000'000;
    // Memory the pane needs for each character it holds and lays out (measured about 40).
    static constexpr std::uint64_t BytesPerCharacter = 48;

    explicit TRichEdit(QWidget* parent = nullptr);

    // Number of characters of the text; setting the insertion point there reaches its end.
    int GetTextLen() const;
    // Collapses the selection to an empty one at position (clamped to the end).
    void SetSelStart(int position);
    // The size, in whole points, that text inserted next receives.
    void SetSelAttributesSize(int points);
    // Inserts text at the insertion point at the current size; each CR LF pair (and each
    // lone CR or LF) becomes one line break. The insertion point ends after the text.
    void SetSelText(const QString& text);
    // Adds one line break at the end of the text and checks that the pane took it.
    void AppendEmptyLine();
    // Removes all text.
    void LinesClear();
    // Writes the whole document as RTF to path, replacing the file safely; throws on failure.
    void SaveToFile(const QString& path) const;
    // Prints the whole document on the printer selection as one job under title. Waiting
    // events are processed between pages; a second job while one is open is refused.
    void Print(const QString& title);

    // The most characters the pane holds; 0 means no limit of its own. Text beyond it is
    // not inserted, as with the system's edit controls.
    void SetMaxLength(int characters);

    // Throws when a line of this many characters cannot be added to the pane.
    void RequireRoomForLine(std::uint64_t characters) const;

private:
    void InsertAtCursor(QTextCursor& cursor, QString text);

    std::optional<int> currentSize_;
    int maxLength_ = 0;
};
