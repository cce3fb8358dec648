#include "ui/main_form.h"

#include "ui/about_box.h"

#include "engine/compute_checks.h"
#include "engine/display_option.h"
#include "engine/generate_terms.h"
#include "engine/memory_budget.h"
#include "engine/result_text.h"
#include "platform/fonts.h"
#include "platform/handler_guard.h"
#include "platform/long_work.h"
#include "platform/message_boxes.h"
#include "report/byte_sink.h"
#include "report/report_block.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace ui {

TForm1* Form1 = nullptr;

namespace {

std::u16string_view View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

QString FromU16(const std::u16string& text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

const QString LineBreak = QStringLiteral("\r\n");

// Key filters of the input fields: typing yields only what can form a whole number.
// They judge single characters; Compute checks whatever text the fields hold.
constexpr char16_t Backspace = 8;
constexpr char16_t Minus = u'-';

bool IsDigit(char16_t key)
{
    return key >= u'0' && key <= u'9';
}

} // namespace

TForm1::TForm1(QWidget* owner) : platform::TForm(owner, owner ? Qt::Window : Qt::WindowFlags())
{
    // Every control but the result pane takes the window's font.
    setFont(platform::MainWindowFont());

    setupUi(this);
    RadioGroup1->TakeItemsIntoTabChain();

    // Labels fit their text: where the installed face is wider than the one the layout was
    // measured with, a label grows to the right rather than cut its text.
    for (QLabel* label : {Label1, Label2, Label3})
        label->resize(qMax(label->width(), label->sizeHint().width()), label->height());

    // The layout file holds widgets only; the dialogs' settings are set here. The default
    // extension goes to Qt without "*." (Qt would otherwise make names such as "a.*.rtf").
    SaveDialog1.DefaultExt = QStringLiteral("rtf");
    SaveDialog1.Filter = QStringLiteral("Rich Text File (RTF)|*.rtf");

    BindHandlers();
    FormCreate();
}

// Every binding of a control's event to a handler of this window, in one place.
void TForm1::BindHandlers()
{
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    // Key presses are not signals: the fields call their handler before taking a character.
    Edit1->OnKeyPress = [this](QObject* sender, char16_t& key) { Edit1KeyPress(sender, key); };
    Edit2->OnKeyPress = [this](QObject* sender, char16_t& key) { Edit1KeyPress(sender, key); };
    Edit3->OnKeyPress = [this](QObject* sender, char16_t& key) { Edit3KeyPress(sender, key); };
}

void TForm1::FormCreate()
{
    RESolution->LinesClear();
}

void TForm1::showEvent(QShowEvent* event)
{
    platform::TForm::showEvent(event);
    if (!focusedAtStart_) {
        focusedAtStart_ = true;
        Edit1->setFocus(Qt::TabFocusReason);
        Edit1->selectAll();
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing the main window, by any route, ends the program with no question asked. Work
    // still running is cancelled: it takes back what it did, and the program ends once the
    // command that runs it has returned.
    platform::LongWork::CancelAll();
    event->accept();
    QApplication::quit();
}

// Compute: checks the fields, builds the sequence and appends its report.
void TForm1::Button1Click()
{
    QObject* Sender = sender();
    // While a command's work runs, the window takes no input; nothing else may change the pane.
    if (platform::LongWork::Running())
        return;
    platform::RunGuarded([&] {
        const QString first = Edit1->text();
        const QString second = Edit2->text();
        const QString length = Edit3->text();
        const engine::ComputeCheckResult check
            = engine::CheckComputeRequest(View(first), View(second), View(length), RadioGroup1->ItemIndex());
        if (check.stop != engine::ComputeStop::None) {
            platform::ShowInformation(FromU16(check.message));
            return;
        }
        const engine::ComputeRequest& request = check.request;
        try {
            Compute(Sender, request);
        } catch (const engine::WorkCancelled&) {
            // Cancelled: nothing was appended, and nothing needs saying.
        }
    });
}

// The engine's part of a Compute runs on a worker thread while the window shows its progress;
// the report block goes into the pane at the end, the result line in slices between which
// the window repaints, and a cancel or a failure at any time takes back whatever of it went in.
void TForm1::Compute(QObject* Sender, const engine::ComputeRequest& request)
{
    platform::LongWork work(this, QStringLiteral("Computing"));

    // Linux grants huge allocations it cannot back and kills the process later, so the
    // memory the Compute will need is checked before anything is allocated: the term
    // list, and at least the shortest possible result with what the pane needs for it.
    // The result text (1 byte a character, which the pane keeps) and what the pane takes
    // besides for it.
    constexpr std::uint64_t bytesPerResultChar = 1 /* text */ + platform::TRichEdit::BytesPerCharacter;
    engine::RequireMemory(
        engine::TermListBytes(request.length)
            + engine::MinimumResultTextLength(request.length, request.displayOption) * bytesPerResultChar,
        engine::AvailableMemoryBytes());

    // Three passes over the terms: making them, counting the text, writing it; then the
    // text into the pane, counted as a fourth.
    const std::uint64_t count = request.length < 0 ? 0 : std::uint64_t(request.length) + 1;
    work.SetTotal(4 * count);
    std::vector<std::int32_t> terms;
    std::uint64_t resultLength = 0;
    work.RunInBackground([&] {
        terms = engine::GenerateTerms(request.first, request.second, request.length, work.Progress());
        resultLength = engine::ResultTextLength(terms, request.displayOption, work.Progress(count));
    });

    // Now the exact result size is known: check the pane can take it, and the memory, also
    // the address space.
    engine::RequireMemory(resultLength * bytesPerResultChar, engine::AvailableMemoryBytes());
    RESolution->RequireRoomForLine(resultLength);
    engine::RequireMemory(
        resultLength + RESolution->AddressSpaceForLine(resultLength), engine::AddressSpaceRemainingBytes());

    // The text is written straight into the bytes the pane keeps, one a character: neither
    // the engine nor the pane makes a copy.
    QByteArray resultText;
    work.RunInBackground([&] {
        resultText = QByteArray(qsizetype(resultLength), Qt::Uninitialized);
        engine::WriteResultText(terms, request.displayOption,
            std::span<char>(resultText.data(), std::size_t(resultLength)), work.Progress(2 * count));
        std::vector<std::int32_t>().swap(terms);
    });
    work.Check();
    platform::TRichEdit::ReportInsertion insertion(*RESolution, [&](std::uint64_t inserted) {
        work.SetDone(3 * count + inserted * count / std::max<std::uint64_t>(1, resultLength));
        work.BetweenSlices();
    });
    // All or nothing: a cancel, or any failure on the way (memory that ran out after all),
    // takes back whatever of the block went in.
    try {
        DisplayResults(Sender, resultText);
    } catch (...) {
        insertion.TakeBack();
        throw;
    }
}

void TForm1::Edit1KeyPress(QObject* Sender, char16_t& Key)
{
    if (Key != Backspace && Key != Minus && !IsDigit(Key)) {
        Key = 0;
        return;
    }
    if (Key == Minus) {
        // One minus sign, and only at the very start of the receiving field.
        const auto* field = qobject_cast<platform::TEdit*>(Sender);
        if (!field || field->text().contains(QLatin1Char('-')) || field->SelStart() != 0)
            Key = 0;
    }
}

// The report block that each Compute appends at the end of the result pane.
void TForm1::DisplayResults(QObject* /*Sender*/, const QString& Astring)
{
    WriteReportBlock([&](platform::TRichEdit& pane) { pane.SetSelText(report::ShownResult(Astring)); });
}

// The same with the result text in ASCII, as a Compute makes it: the pane keeps it as it is.
void TForm1::DisplayResults(QObject* Sender, const QByteArray& Astring)
{
    if (Astring == ".") {
        DisplayResults(Sender, QStringLiteral("."));
        return;
    }
    WriteReportBlock([&](platform::TRichEdit& pane) { pane.SetSelText(Astring); });
}

void TForm1::WriteReportBlock(const std::function<void(platform::TRichEdit& pane)>& insertResult)
{
    platform::TRichEdit& pane = *RESolution;

    // The block always goes to the end, whatever the user selected; the selection stays.
    pane.SetSelStart(pane.GetTextLen());

    const QList<report::ReportLine> lines = report::ReportBlockLines(
        Edit1->text(), Edit2->text(), Edit3->text(), engine::DisplayOptionFromItemIndex(RadioGroup1->ItemIndex()));
    bool afterResult = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A line break ends the line before, in that line's size. Those after the result
        // are the closing ones, each checked as it goes in.
        if (i > 0) {
            if (afterResult)
                pane.AppendEmptyLine();
            else
                pane.SetSelText(LineBreak);
        }
        const report::ReportLine& line = lines[i];
        pane.SetSelAttributesSize(line.points);
        if (line.isResult)
            insertResult(pane);
        else
            pane.SetSelText(line.text);
        afterResult = afterResult || line.isResult;
    }
}

void TForm1::Edit3KeyPress(QObject* /*Sender*/, char16_t& Key)
{
    if (Key != Backspace && !IsDigit(Key))
        Key = 0;
}

// Exit.
void TForm1::Button2Click()
{
    platform::RunGuarded([this] { close(); });
}

// Save: the result pane leaves the program as an RTF file.
void TForm1::Button4Click()
{
    if (platform::LongWork::Running())
        return;
    platform::RunGuarded([this] {
        // Save reports every failure itself, naming the file, and never the cause.
        try {
            if (!SaveDialog1.Execute(this))
                return;
            RESolution->SaveToFile(SaveDialog1.FilePath());
        } catch (const report::WriteCancelled&) {
            // Cancelled: the old file stays as it was; a cancel is not a failure.
        } catch (...) {
            platform::ShowInformation(QStringLiteral("Unable to save: ") + SaveDialog1.FileName);
        }
    });
}

// Print: the result pane leaves the program as printed pages.
void TForm1::Button5Click()
{
    // Print's failures, the print system's own messages, go to the general error report.
    platform::RunGuarded([this] {
        if (!PrintDialog1.Execute(this))
            return;
        try {
            RESolution->Print(QStringLiteral("Fibonacci Sequence"));
        } catch (const engine::WorkCancelled&) {
            // Cancelled: the job was abandoned at the spooler; nothing needs saying.
        }
    });
}

// About: shows the About box without waiting for it.
void TForm1::Button3Click()
{
    platform::RunGuarded([] {
        if (AboutBox)
            AboutBox->Show();
    });
}

// Clear.
void TForm1::Button6Click()
{
    if (platform::LongWork::Running())
        return;
    platform::RunGuarded([this] { RESolution->LinesClear(); });
}

} // namespace ui
