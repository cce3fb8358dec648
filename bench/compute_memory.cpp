// Peak memory of the whole process for one Compute on the real main window (offscreen),
// from the click to the window painted: run once per length, as its own process, since a
// peak cannot be reset. Prints the peak (VmHWM) against the peak before the click, and that
// growth per result character, with and without the term list the Compute also holds.
// Usage: tarvolin_compute_memory <length>

#include "engine/memory_budget.h"
#include "platform/application_title.h"
#include "platform/edit.h"
#include "platform/rich_edit.h"
#include "textview/rich_text_view_accessible.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A line of /proc/self/status in bytes, such as VmHWM.
long long StatusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: tarvolin_compute_memory <length>\n", stderr);
        return 2;
    }
    const long long length = std::atoll(argv[1]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QApplication app(appArgc, argv);
    // As the program's application object does: screen readers see the pane.
    textview::InstallRichTextViewAccessibleFactory();
    platform::SetApplicationTitle(QStringLiteral("Tarvolin"));
    auto form = std::make_unique<ui::TForm1>();
    form->show();
    form->repaint();
    QApplication::processEvents();

    const long long before = StatusBytes("VmHWM");
    form->Edit3->setText(QString::number(length));
    form->Button1->click();
    form->repaint();
    QApplication::processEvents();
    const long long peak = StatusBytes("VmHWM");

    const auto chars = double(form->RESolution->GetTextLen());
    const auto termList = double(engine::TermListBytes(static_cast<std::int32_t>(length)));
    std::printf("length %lld: %.0f characters in the pane, peak %.1f MB (%.1f MB before the Compute)\n", length, chars,
        double(peak) / 1e6, double(before) / 1e6);
    std::printf("bytes per result character: %.2f of the whole growth, %.2f without the term list\n",
        double(peak - before) / chars, (double(peak - before) - termList) / chars);
    return 0;
}
