// The report block that each Compute appends at the end of the result pane.

#include "main_form.h"

#include "platform/edit.h"
#include "platform/radio_group.h"
#include "platform/rich_edit.h"

namespace {
constexpr int HeadingSize = 11;
constexpr int BodySize = 10;
const QString LineBreak = QStringLiteral("\r\n");
} // namespace

// The insertion point is set once, at the start; the pieces after it rely on each insertion
// leaving off where the next begins, so their order is the order of the report. A size is set
// before the text it is meant for.
void TForm1::DisplayResults(QObject* /*Sender*/, const QString& Astring)
{
    TRichEdit& pane = *RESolution;

    // The block always goes to the end, whatever the user selected; the selection stays.
    pane.SetSelStart(pane.GetTextLen());

    pane.SetSelAttributesSize(HeadingSize);
    pane.SetSelText(QStringLiteral("Start of Fibonacci Sequence.") + LineBreak);

    pane.SetSelAttributesSize(BodySize);
    // The fields are read again here, so the report shows their text as typed, not the parsed
    // numbers.
    pane.SetSelText(QStringLiteral("1st Number : ") + Edit1->text() + LineBreak + QStringLiteral("2nd Number : ")
                    + Edit2->text() + LineBreak);
    pane.SetSelText(LineBreak);

    pane.SetSelAttributesSize(HeadingSize);
    pane.SetSelText(QStringLiteral("Condition for the Sequence.") + LineBreak);

    pane.SetSelAttributesSize(BodySize);
    pane.SetSelText(QStringLiteral("Sequence Length : ") + Edit3->text() + LineBreak);

    // With any other index, such as -1, the condition line is left out but the blank line below
    // still follows.
    switch (RadioGroup1->ItemIndex()) {
    case 0:
        pane.SetSelText(QStringLiteral("Standard Sequence") + LineBreak);
        break;
    case 1:
        pane.SetSelText(QStringLiteral("Odd result in Sequence only") + LineBreak);
        break;
    case 2:
        pane.SetSelText(QStringLiteral("Even result in Sequence only") + LineBreak);
        break;
    default:
        break;
    }
    pane.SetSelText(LineBreak);

    pane.SetSelAttributesSize(HeadingSize);
    pane.SetSelText(QStringLiteral("Sequence generated result : ") + LineBreak);

    pane.SetSelAttributesSize(BodySize);
    // A lone full stop stands for an empty result and is replaced by a message.
    if (Astring == QLatin1String("."))
        pane.SetSelText(QStringLiteral("No result to be diplayed."));
    else
        pane.SetSelText(Astring);

    // Sets this block apart from the one the next Compute appends.
    for (int i = 0; i < 3; ++i)
        pane.AppendEmptyLine();
}
