// The Compute command: checks the fields, builds the sequence and appends its report.

#include "main_form.h"

#include "engine/compute_checks.h"
#include "engine/generate_terms.h"
#include "engine/memory_budget.h"
#include "engine/result_text.h"
#include "platform/edit.h"
#include "platform/handler_guard.h"
#include "platform/message_boxes.h"
#include "platform/radio_group.h"
#include "platform/rich_edit.h"

#include <string>
#include <vector>

namespace {

std::u16string_view View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

QString FromU16(const std::u16string& text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace

void TForm1::Button1Click()
{
    QObject* Sender = sender();
    RunGuarded([&] {
        const QString first = Edit1->text();
        const QString second = Edit2->text();
        const QString length = Edit3->text();
        const ComputeCheckResult check
            = CheckComputeRequest(View(first), View(second), View(length), RadioGroup1->ItemIndex());
        if (check.stop != ComputeStop::None) {
            ShowInformation(FromU16(check.message));
            return;
        }
        const ComputeRequest& request = check.request;

        // Linux grants huge allocations it cannot back and kills the process later, so the
        // memory the Compute will need is checked before anything is allocated: the term
        // list, and at least the shortest possible result with what the pane needs for it.
        constexpr std::uint64_t bytesPerResultChar = 2 /* text */ + 2 /* pane copy */ + TRichEdit::BytesPerCharacter;
        RequireMemory(TermListBytes(request.length)
                          + MinimumResultTextLength(request.length, request.displayOption) * bytesPerResultChar,
            AvailableMemoryBytes());
        std::vector<std::int32_t> terms = GenerateTerms(request.first, request.second, request.length);

        // Now the exact result size is known: check the pane can take it, and the memory.
        const std::uint64_t resultLength = ResultTextLength(terms, request.displayOption);
        RESolution->RequireRoomForLine(resultLength);
        RequireMemory(resultLength * bytesPerResultChar, AvailableMemoryBytes());

        QString resultText;
        {
            const std::u16string built = BuildResultText(terms, request.displayOption);
            std::vector<std::int32_t>().swap(terms);
            resultText = FromU16(built);
        }
        DisplayResults(Sender, resultText);
    });
}
