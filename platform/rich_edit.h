#pragma once

#include "textview/rich_text_view.h"

#include <QTextCharFormat>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace platform {

// The result pane: a rich-text editor that the program appends formatted text to, and
// that the user may edit freely. Positions count each line break as one character.
class TRichEdit : public textview::RichTextView {
    Q_OBJECT
    // The text the window's layout data gives the pane (uic names the setter after it).
    Q_PROPERTY(QString plainText READ PlainText WRITE setPlainText)

public:
    // Room kept below the largest document position for the report lines around a result.
    static constexpr std::uint64_t BlockReserve = 4096;
    // Memory the pane needs for each character of a result line beyond the text it is given,
    // which its document keeps as it is: the line layout, about 0.1 byte a character,
    // rounded up to leave room (bench/compute_memory.cpp measures the whole).
    static constexpr std::uint64_t BytesPerCharacter = 1;

    explicit TRichEdit(QWidget* parent = nullptr);

    // The whole text, paragraph breaks as LF; replacing it also empties the undo history.
    QString PlainText() const;
    void setPlainText(const QString& text);

    // Number of characters of the text; setting the insertion point there reaches its end.
    layout::Position GetTextLen() const;
    // Collapses the selection to an empty one at position (clamped to the end).
    void SetSelStart(layout::Position position);
    // The size, in whole points, that text inserted next receives.
    void SetSelAttributesSize(int points);
    // Inserts text at the insertion point at the current size; each CR LF pair (and each
    // lone CR or LF) becomes one line break. The insertion point ends after the text.
    void SetSelText(const QString& text);
    // The same for text in Latin-1 without line breaks (a result line), which the pane keeps
    // as it is: one byte a character, no copy.
    void SetSelText(const QByteArray& latin1);
    // Adds one line break at the end of the text and checks that the pane took it.
    void AppendEmptyLine();
    // Removes all text.
    void LinesClear();
    // Writes the whole document as RTF to path, replacing the file safely, streamed, with
    // progress and Cancel for a long save; throws on failure. A cancel throws WriteCancelled
    // and leaves the old file and no temporary file.
    void SaveToFile(const std::filesystem::path& path) const;
    // Prints the whole document on the printer selection as one job under title, page by
    // page from the document itself, with progress and Cancel for a long job (a cancel
    // throws WorkCancelled after abandoning the job). A second job while one is open is
    // refused; a job the memory left cannot lay out is refused before it starts.
    void Print(const QString& title);

    // The most characters the pane holds; 0 means no limit of its own. Text beyond it is
    // not inserted, as with the system's edit controls.
    void SetMaxLength(int characters);

    // Throws when a line of this many characters cannot be added to the pane.
    void RequireRoomForLine(std::uint64_t characters) const;
    // Address space the pane takes to add a line of this many characters beyond the text
    // it is given: the layout's.
    std::uint64_t AddressSpaceForLine(std::uint64_t characters) const;

    // A report block appended while it lives can be taken back whole. Long text goes in in
    // slices of SliceSize characters, and betweenSlices (given the characters inserted so
    // far) runs after each: it may throw to stop. TakeBack removes everything inserted since
    // the start and gives back the selection, the size for new text, the scroll position and
    // the undo history; otherwise, at the end, the block stays and, as every report
    // insertion, leaves the undo history empty.
    class ReportInsertion {
    public:
        ReportInsertion(TRichEdit& pane, std::function<void(std::uint64_t inserted)> betweenSlices);
        ~ReportInsertion();
        ReportInsertion(const ReportInsertion&) = delete;
        ReportInsertion& operator=(const ReportInsertion&) = delete;

        void TakeBack();

    private:
        friend class TRichEdit;

        TRichEdit& pane_;
        std::function<void(std::uint64_t)> betweenSlices_;
        bool takenBack_ = false;
        layout::Position lengthBefore_;
        layout::Position anchorBefore_;
        layout::Position positionBefore_;
        std::optional<int> sizeBefore_;
        int undoStepsBefore_;
        bool historyBefore_;
        int scrollXBefore_;
        int scrollYBefore_;
    };
    // Characters per slice of a long insertion: tens of milliseconds each, so that the window
    // repaints and a cancel is seen soon.
    static constexpr qsizetype SliceSize = qsizetype(1) << 22;

private:
    // Inserts text in place of the selection at the current size, cut to the room left.
    void InsertAtSelection(QString text);
    void InsertAtSelection(layout::Latin1Text text);
    // Characters that may still replace the selection under the maximum length.
    layout::Position RoomLeft() const;
    void InsertOutsideHistory(const std::function<void()>& insert);
    // The format inserted text receives: the selection's at the current size.
    QTextCharFormat InsertionFormat() const;
    // Inserts size characters a slice at a time, each an undo step of its own, and tells the
    // report insertion between slices; insert(from, size) inserts one slice.
    void InsertInSlices(qsizetype size, const std::function<qsizetype(qsizetype from, qsizetype size)>& insert);

    std::optional<int> currentSize_;
    int maxLength_ = 0;
    ReportInsertion* reportInsertion_ = nullptr;
    std::uint64_t reportInserted_ = 0;
};

} // namespace platform
