#include "layout/text_buffer.h"

#include <QSharedData>

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace layout {

namespace {

using Position = TextBuffer::Position;

// Texts shorter than this are copied into the buffer's own stores, where typing a character
// costs no allocation and a run of typed characters stays one piece; longer ones are kept as
// handed over.
constexpr qint64 SmallText = 4096;
// The buffer's own stores are written in chunks of this many characters; a chunk never grows
// (a larger block would move it), so a written character stays where it is.
constexpr qint64 ChunkCharacters = 64 * 1024;

constexpr char16_t BreakCharacter = 0x2029;

// Immutable characters, shared by pieces (of any buffer copy and of spans) through its count.
// Either adopted whole (a QByteArray or QString handed over) or a chunk of the buffer's own,
// written once past `used` by the buffer that opened it and never touched again below it.
struct Store : QSharedData {
    QByteArray bytes;
    QString units;
    const char* latin1 = nullptr;
    const char16_t* utf16 = nullptr;
    // A chunk's characters, to write past used.
    char* writable8 = nullptr;
    char16_t* writable16 = nullptr;
    qint64 capacity = 0;
    qint64 used = 0;
    bool wide = false;
};

using StorePointer = QExplicitlySharedDataPointer<Store>;

// One stretch of a store, or a paragraph break (no store, length 1). Kept small: the piece
// arrays are what an edit moves and what a buffer copy duplicates.
struct Piece {
    StorePointer store;
    qint64 offset = 0;
    qint64 length = 0;
    int format = 0;

    bool IsBreak() const { return !store; }
};
static_assert(sizeof(Piece) <= 48, "a piece record should stay small");

Piece Cut(const Piece& piece, qint64 from, qint64 to)
{
    Piece cut = piece;
    cut.offset += from;
    cut.length = to - from;
    return cut;
}

// Whether next continues piece in the same store, so that the two can be one piece.
bool Continues(const Piece& piece, const Piece& next)
{
    return piece.store && piece.store == next.store && piece.format == next.format
        && piece.offset + piece.length == next.offset;
}

void PushJoined(std::vector<Piece>& pieces, Piece piece)
{
    if (piece.length <= 0)
        return;
    if (!pieces.empty() && Continues(pieces.back(), piece))
        pieces.back().length += piece.length;
    else
        pieces.push_back(std::move(piece));
}

// Ascending positions (piece starts, paragraph starts) in an array, with the shift of an
// edit applied lazily: values after stepAt_ still lack step_. Edits cluster where the caret
// is, or at the end where a report is written, so moving the step a few entries is the usual
// cost and a lookup stays a binary search. This keeps the index as two flat arrays of 8-byte
// starts, beside the flat piece array that an edit may move anyway, instead of a balanced
// tree's nodes and rebalancing for every piece.
class Partitioning {
public:
    qint64 Size() const { return qint64(values_.size()); }

    Position Value(qint64 index) const { return values_[std::size_t(index)] + (index > stepAt_ ? step_ : 0); }

    // The number of values <= position: the index of the entry holding position, plus one.
    qint64 UpperBound(Position position) const
    {
        qint64 low = 0;
        qint64 high = Size();
        while (low < high) {
            const qint64 middle = low + (high - low) / 2;
            if (Value(middle) <= position)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // Entries [first, last) replaced by replacement (values as they are), every entry after
    // them moved by delta.
    void Replace(qint64 first, qint64 last, Position delta, const std::vector<Position>& replacement)
    {
        AddFrom(last, delta);
        const qint64 kept = std::min<qint64>(last - first, qint64(replacement.size()));
        for (qint64 i = 0; i < kept; ++i)
            Set(first + i, replacement[std::size_t(i)]);
        if (kept < qint64(replacement.size()))
            Insert(first + kept, replacement.begin() + kept, replacement.end());
        else
            Erase(first + kept, last);
    }

    void Clear()
    {
        values_.clear();
        stepAt_ = -1;
        step_ = 0;
    }

    void Append(Position value)
    {
        const qint64 index = Size();
        values_.push_back(value - (index > stepAt_ ? step_ : 0));
    }

private:
    void Set(qint64 index, Position value) { values_[std::size_t(index)] = value - (index > stepAt_ ? step_ : 0); }

    void ApplyStep(qint64 upTo)
    {
        upTo = std::min(upTo, Size() - 1);
        for (qint64 i = stepAt_ + 1; i <= upTo; ++i)
            values_[std::size_t(i)] += step_;
        stepAt_ = std::max(stepAt_, upTo);
        if (stepAt_ >= Size() - 1)
            step_ = 0;
    }

    // Adds delta to every entry from first on.
    void AddFrom(qint64 first, Position delta)
    {
        if (delta == 0 || first >= Size())
            return;
        const qint64 before = first - 1;
        if (step_ == 0) {
            stepAt_ = before;
            step_ = delta;
        } else if (before >= stepAt_) {
            ApplyStep(before);
            stepAt_ = before;
            step_ += delta;
        } else if (stepAt_ - before <= std::max<qint64>(16, Size() / 10)) {
            // A little before the last edit: those few entries take the step back.
            for (qint64 i = before + 1; i <= stepAt_; ++i)
                values_[std::size_t(i)] -= step_;
            stepAt_ = before;
            step_ += delta;
        } else {
            ApplyStep(Size() - 1);
            stepAt_ = before;
            step_ = delta;
        }
    }

    template <typename Iterator>
    void Insert(qint64 at, Iterator begin, Iterator end)
    {
        const qint64 count = qint64(std::distance(begin, end));
        const Position lack = at > stepAt_ ? step_ : 0;
        values_.insert(values_.begin() + at, begin, end);
        for (qint64 i = at; i < at + count; ++i)
            values_[std::size_t(i)] -= lack;
        if (at <= stepAt_)
            stepAt_ += count;
    }

    void Erase(qint64 first, qint64 last)
    {
        if (first >= last)
            return;
        values_.erase(values_.begin() + first, values_.begin() + last);
        if (stepAt_ >= last)
            stepAt_ -= last - first;
        else if (stepAt_ >= first)
            stepAt_ = first - 1;
        if (stepAt_ >= Size() - 1)
            step_ = 0;
    }

    std::vector<Position> values_;
    qint64 stepAt_ = -1;
    Position step_ = 0;
};

} // namespace

struct TextBuffer::Span::Data {
    std::vector<Piece> pieces;
    Position length = 0;
    qint64 breaks = 0;

    void Add(Piece piece)
    {
        length += piece.length;
        if (piece.IsBreak())
            ++breaks;
        PushJoined(pieces, std::move(piece));
    }
};

TextBuffer::Span::Span() = default;
TextBuffer::Span::~Span() = default;
TextBuffer::Span::Span(const Span& other) : data_(other.data_ ? std::make_unique<Data>(*other.data_) : nullptr) {}
TextBuffer::Span& TextBuffer::Span::operator=(const Span& other)
{
    if (this != &other)
        data_ = other.data_ ? std::make_unique<Data>(*other.data_) : nullptr;
    return *this;
}
TextBuffer::Span::Span(Span&&) noexcept = default;
TextBuffer::Span& TextBuffer::Span::operator=(Span&&) noexcept = default;

TextBuffer::Position TextBuffer::Span::Length() const
{
    return data_ ? data_->length : 0;
}

qint64 TextBuffer::Span::Breaks() const
{
    return data_ ? data_->breaks : 0;
}

struct TextBuffer::Data {
    std::vector<Piece> pieces;
    Partitioning pieceStarts; // one per piece
    Partitioning paragraphStarts; // one per paragraph, the first at 0
    Position length = 0;
    std::vector<QTextCharFormat> formats {QTextCharFormat()};
    int lastFormat = 0;
    int firstParagraphFormat = 0;
    // The chunks this buffer writes small texts into. A copy opens chunks of its own, so two
    // buffers never write into one chunk.
    StorePointer open8;
    StorePointer open16;
    // The long Latin-1 text adopted last: slices of it handed over one after another (a
    // result line inserted a slice at a time) share its store and join into one piece.
    StorePointer lastAdopted;
    // Kept between edits, so that a keystroke allocates nothing of its own.
    std::vector<Position> scratchStarts;
    std::vector<Piece> scratchPieces;

    Data() { paragraphStarts.Append(0); }

    Data(const Data& other)
        : pieces(other.pieces),
          pieceStarts(other.pieceStarts),
          paragraphStarts(other.paragraphStarts),
          length(other.length),
          formats(other.formats),
          lastFormat(other.lastFormat),
          firstParagraphFormat(other.firstParagraphFormat)
    {
    }

    // The piece holding position (0 <= position < length).
    qint64 PieceAt(Position position) const { return pieceStarts.UpperBound(position) - 1; }

    // Copies characters into this buffer's open chunk of the given width, or into a new chunk
    // when they do not fit, and returns their piece.
    template <typename Unit>
    Piece AppendToChunk(const Unit* characters, qint64 count, bool wide, int format)
    {
        StorePointer& open = wide ? open16 : open8;
        if (!open || open->used + count > open->capacity) {
            open = StorePointer(new Store);
            open->wide = wide;
            open->capacity = std::max(ChunkCharacters, count);
            if (wide) {
                open->units = QString(qsizetype(open->capacity), Qt::Uninitialized);
                open->writable16 = reinterpret_cast<char16_t*>(open->units.data());
                open->utf16 = open->writable16;
            } else {
                open->bytes = QByteArray(qsizetype(open->capacity), Qt::Uninitialized);
                open->writable8 = open->bytes.data();
                open->latin1 = open->writable8;
            }
        }
        // Written through the pointer taken when the chunk was made, never through the
        // QByteArray or QString, so nothing detaches or moves what is already there.
        auto unit = [](Unit c) { return static_cast<std::make_unsigned_t<Unit>>(c); };
        if (wide)
            std::transform(characters, characters + count, open->writable16 + open->used,
                [&unit](Unit c) { return char16_t(unit(c)); });
        else
            std::transform(characters, characters + count, open->writable8 + open->used,
                [&unit](Unit c) { return char(unit(c)); });
        Piece piece {open, open->used, count, format};
        open->used += count;
        return piece;
    }
};

TextBuffer::TextBuffer() : data_(std::make_unique<Data>()) {}

TextBuffer::~TextBuffer() = default;

TextBuffer::TextBuffer(const TextBuffer& other) : data_(std::make_unique<Data>(*other.data_)) {}

TextBuffer& TextBuffer::operator=(const TextBuffer& other)
{
    if (this != &other)
        data_ = std::make_unique<Data>(*other.data_);
    return *this;
}

int TextBuffer::FormatIndex(const QTextCharFormat& format)
{
    auto& formats = data_->formats;
    if (formats[std::size_t(data_->lastFormat)] == format)
        return data_->lastFormat;
    const auto found = std::find(formats.begin(), formats.end(), format);
    data_->lastFormat = int(found - formats.begin());
    if (found == formats.end())
        formats.push_back(format);
    return data_->lastFormat;
}

const QTextCharFormat& TextBuffer::Format(int index) const
{
    Q_ASSERT(index >= 0 && index < FormatCount());
    return data_->formats[std::size_t(index)];
}

int TextBuffer::FormatCount() const
{
    return int(data_->formats.size());
}

TextBuffer::Position TextBuffer::Length() const
{
    return data_->length;
}

qint64 TextBuffer::ParagraphCount() const
{
    return data_->paragraphStarts.Size();
}

qint64 TextBuffer::ParagraphIndexAt(Position position) const
{
    position = std::clamp<Position>(position, 0, data_->length);
    return data_->paragraphStarts.UpperBound(position) - 1;
}

TextBuffer::Position TextBuffer::ParagraphStart(qint64 index) const
{
    Q_ASSERT(index >= 0 && index < ParagraphCount());
    return data_->paragraphStarts.Value(index);
}

TextBuffer::Position TextBuffer::ParagraphEnd(qint64 index) const
{
    Q_ASSERT(index >= 0 && index < ParagraphCount());
    return index + 1 < ParagraphCount() ? data_->paragraphStarts.Value(index + 1) - 1 : data_->length;
}

int TextBuffer::ParagraphFormat(qint64 index) const
{
    return index == 0 ? data_->firstParagraphFormat : FormatAt(ParagraphStart(index) - 1);
}

int TextBuffer::FirstParagraphFormat() const
{
    return data_->firstParagraphFormat;
}

void TextBuffer::SetFirstParagraphFormat(int format)
{
    data_->firstParagraphFormat = format;
}

char16_t TextBuffer::At(Position position) const
{
    Q_ASSERT(position >= 0 && position < data_->length);
    const qint64 index = data_->PieceAt(position);
    const Piece& piece = data_->pieces[std::size_t(index)];
    if (piece.IsBreak())
        return BreakCharacter;
    const qint64 at = piece.offset + position - data_->pieceStarts.Value(index);
    return piece.store->wide ? piece.store->utf16[at] : char16_t(static_cast<unsigned char>(piece.store->latin1[at]));
}

int TextBuffer::FormatAt(Position position) const
{
    Q_ASSERT(position >= 0 && position < data_->length);
    return data_->pieces[std::size_t(data_->PieceAt(position))].format;
}

void TextBuffer::Read(Position from, Position to, QString& out) const
{
    from = std::clamp<Position>(from, 0, data_->length);
    to = std::clamp<Position>(to, from, data_->length);
    if (from == to)
        return;
    // Grown geometrically, so that many short reads into one string stay linear.
    const qsizetype needed = out.size() + qsizetype(to - from);
    if (out.capacity() < needed)
        out.reserve(std::max(needed, 2 * out.capacity()));
    Visit(from, to, [&out](const Stretch& stretch) {
        if (stretch.isBreak)
            out.append(QChar(BreakCharacter));
        else if (!stretch.latin1.isEmpty())
            out.append(stretch.latin1);
        else
            out.append(stretch.utf16);
        return true;
    });
}

void TextBuffer::Visit(Position from, Position to, const std::function<bool(const Stretch&)>& visit) const
{
    from = std::clamp<Position>(from, 0, data_->length);
    to = std::clamp<Position>(to, from, data_->length);
    if (from == to)
        return;
    qint64 index = data_->PieceAt(from);
    Position start = data_->pieceStarts.Value(index);
    while (start < to) {
        const Piece& piece = data_->pieces[std::size_t(index)];
        const Position first = std::max(start, from);
        const Position last = std::min(start + piece.length, to);
        Stretch stretch;
        stretch.start = first;
        stretch.length = last - first;
        stretch.format = piece.format;
        stretch.isBreak = piece.IsBreak();
        if (!stretch.isBreak) {
            const qint64 at = piece.offset + first - start;
            if (piece.store->wide)
                stretch.utf16 = QStringView(piece.store->utf16 + at, qsizetype(stretch.length));
            else
                stretch.latin1 = QLatin1StringView(piece.store->latin1 + at, qsizetype(stretch.length));
        }
        if (!visit(stretch))
            return;
        start += piece.length;
        ++index;
    }
}

TextBuffer::Span TextBuffer::Extract(Position from, Position to) const
{
    Span span;
    span.data_ = std::make_unique<Span::Data>();
    from = std::clamp<Position>(from, 0, data_->length);
    to = std::clamp<Position>(to, from, data_->length);
    if (from == to)
        return span;
    qint64 index = data_->PieceAt(from);
    Position start = data_->pieceStarts.Value(index);
    while (start < to) {
        const Piece& piece = data_->pieces[std::size_t(index)];
        span.data_->Add(Cut(piece, std::max(start, from) - start, std::min(start + piece.length, to) - start));
        start += piece.length;
        ++index;
    }
    return span;
}

TextBuffer::Span TextBuffer::Make(const Source& text, int format)
{
    Span span;
    span.data_ = std::make_unique<Span::Data>();
    Span::Data& out = *span.data_;
    if (!text.latin1.isNull()) {
        const qint64 whole = text.latin1.size();
        const qint64 from = std::clamp<qint64>(text.from, 0, whole);
        const qint64 count = text.size < 0 ? whole - from : std::min<qint64>(text.size, whole - from);
        if (count >= SmallText) {
            StorePointer& store = data_->lastAdopted;
            if (!store || store->bytes.constData() != text.latin1.constData() || store->bytes.size() != whole) {
                store = StorePointer(new Store);
                store->bytes = text.latin1;
                store->latin1 = store->bytes.constData();
                store->capacity = whole;
                store->used = whole;
            }
            out.Add(Piece {store, from, count, format});
        } else if (count > 0) {
            out.Add(data_->AppendToChunk(text.latin1.constData() + from, count, false, format));
        }
        return span;
    }

    const QString& source = text.utf16;
    const auto* units = reinterpret_cast<const char16_t*>(source.constData());
    const qint64 size = source.size();
    StorePointer adopted; // the source itself, made a store once a long stretch asks for it
    auto addStretch = [&](qint64 from, qint64 to) {
        const qint64 count = to - from;
        if (count == 0)
            return;
        // Only text that owns its characters is kept as given: a QString over raw data
        // (fromRawData) may not outlive the call, so it is copied like a short text.
        if (count >= SmallText && source.data_ptr().isMutable()) {
            if (!adopted) {
                adopted = StorePointer(new Store);
                adopted->units = source;
                adopted->utf16 = reinterpret_cast<const char16_t*>(adopted->units.constData());
                adopted->wide = true;
            }
            out.Add(Piece {adopted, from, count, format});
            return;
        }
        // A short stretch goes to 8 bits when all of it fits; one character beyond Latin-1
        // keeps the whole stretch in UTF-16.
        const bool wide = std::any_of(units + from, units + to, [](char16_t unit) { return unit > 0xFF; });
        if (wide) {
            out.Add(data_->AppendToChunk(units + from, count, true, format));
            return;
        }
        out.Add(data_->AppendToChunk(units + from, count, false, format));
    };
    qint64 stretchStart = 0;
    for (qint64 i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit != u'\n' && unit != u'\r' && unit != BreakCharacter)
            continue;
        addStretch(stretchStart, i);
        out.Add(Piece {StorePointer(), 0, 1, format});
        if (unit == u'\r' && i + 1 < size && units[i + 1] == u'\n')
            ++i;
        stretchStart = i + 1;
    }
    addStretch(stretchStart, size);
    return span;
}

void TextBuffer::Replace(Position from, Position to, const Span& with)
{
    Data& d = *data_;
    from = std::clamp<Position>(from, 0, d.length);
    to = std::clamp<Position>(to, from, d.length);
    static const std::vector<Piece> nothing;
    const std::vector<Piece>& inserted = with.data_ ? with.data_->pieces : nothing;
    if (from == to && inserted.empty())
        return;
    const Position delta = with.Length() - (to - from);

    // Paragraphs: the starts after the removed breaks go, those of the inserted ones come in.
    std::vector<Position>& starts = d.scratchStarts;
    starts.clear();
    Position position = from;
    for (const Piece& piece : inserted) {
        position += piece.length;
        if (piece.IsBreak())
            starts.push_back(position);
    }
    d.paragraphStarts.Replace(d.paragraphStarts.UpperBound(from), d.paragraphStarts.UpperBound(to), delta, starts);

    // Pieces: those holding from and to, and the one before from's, are rebuilt, so that what
    // is left of them joins the inserted pieces where they continue each other.
    const auto count = qint64(d.pieces.size());
    const qint64 holdingFrom = from < d.length ? d.PieceAt(from) : count;
    const qint64 first = std::max<qint64>(holdingFrom - 1, 0);
    const qint64 last = to < d.length ? d.PieceAt(to) + 1 : count;
    const Position firstStart = first < count ? d.pieceStarts.Value(first) : d.length;
    std::vector<Piece>& rebuilt = d.scratchPieces;
    rebuilt.clear();
    Position start = firstStart;
    for (qint64 i = first; i < last; ++i) {
        const Piece& piece = d.pieces[std::size_t(i)];
        if (start < from)
            PushJoined(rebuilt, Cut(piece, 0, std::min(start + piece.length, from) - start));
        start += piece.length;
    }
    for (const Piece& piece : inserted)
        PushJoined(rebuilt, piece);
    start = firstStart;
    for (qint64 i = first; i < last; ++i) {
        const Piece& piece = d.pieces[std::size_t(i)];
        if (start + piece.length > to)
            PushJoined(rebuilt, Cut(piece, std::max(start, to) - start, piece.length));
        start += piece.length;
    }

    starts.clear();
    start = firstStart;
    for (const Piece& piece : rebuilt) {
        starts.push_back(start);
        start += piece.length;
    }
    d.pieceStarts.Replace(first, last, delta, starts);
    const qint64 kept = std::min<qint64>(last - first, qint64(rebuilt.size()));
    std::move(rebuilt.begin(), rebuilt.begin() + kept, d.pieces.begin() + first);
    if (kept < qint64(rebuilt.size()))
        d.pieces.insert(d.pieces.begin() + first + kept, std::make_move_iterator(rebuilt.begin() + kept),
            std::make_move_iterator(rebuilt.end()));
    else
        d.pieces.erase(d.pieces.begin() + first + kept, d.pieces.begin() + last);
    rebuilt.clear();
    d.length += delta;
}

void TextBuffer::Clear()
{
    Data& d = *data_;
    d.pieces.clear();
    d.pieceStarts.Clear();
    d.paragraphStarts.Clear();
    d.paragraphStarts.Append(0);
    d.length = 0;
    d.firstParagraphFormat = 0;
}

qint64 TextBuffer::PieceCount() const
{
    return qint64(data_->pieces.size());
}

} // namespace layout
