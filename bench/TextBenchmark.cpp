// Rich text that snippets store and import: RTF and HTML reading and writing and the RTFD
// archive, over texts of growing size, so that the time per byte shows whether it stays linear.
#include "Platform/PropertyList/PropertyList.h"
#include "Platform/Text/HtmlConversion.h"
#include "Platform/Text/RtfReader.h"
#include "Platform/Text/RtfWriter.h"
#include "Platform/Text/RtfdArchive.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// Paragraphs of alternating plain, bold and coloured runs with a link now and then.
Platform::AttributedString sampleText(int paragraphs)
{
    using Platform::TextAttributes;
    // The variants start as copies of plain and change one attribute each, so every run shares the
    // font and the runs differ only in weight, colour or link.
    TextAttributes plain;
    plain.setFontFamily(QStringLiteral("Helvetica"));
    plain.setFontPointSize(15);
    TextAttributes bold = plain;
    bold.setBold(true);
    TextAttributes red = plain;
    red.setForegroundColor(QColor(251, 2, 7));
    TextAttributes link = plain;
    link.setLink(QStringLiteral("https://example.org/"));
    Platform::AttributedString text;
    for (int i = 0; i < paragraphs; ++i) {
        text.append(QStringLiteral("Plain text with Unicode é € 😀 "), plain);
        text.append(QStringLiteral("bold"), bold);
        text.append(QStringLiteral(" and red "), red);
        // Paragraphs 0, 4, 8 and so on get the link. A paragraph is 51 UTF-16 units with it and 49
        // without, so sampleText(10) has three links and 3 * 51 + 7 * 49 = 496 units.
        text.append(i % 4 == 0 ? QStringLiteral("a link") : QStringLiteral("more"),
                    i % 4 == 0 ? link : plain);
        text.append(QStringLiteral("\n"), plain);
    }
    return text;
}

void rtfRead(benchmark::State& state)
{
    // Made before the loop, so that neither building the sample nor writing it counts in the
    // reading time.
    const QByteArray rtf = Platform::RtfWriter::write(sampleText(int(state.range(0)))).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::RtfReader::read(rtf));
    // Every iteration reads the same bytes, so the total is a plain product. If reading is linear,
    // the reported rate stays about level from 10 to 1000 paragraphs.
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(rtfRead)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// What pasting a word or two costs: the reader's fixed cost per input, which a fuzzer pays
// on every run.
void rtfReadSmall(benchmark::State& state)
{
    // The argument is a choice here, not a size: 0 takes the 13-byte literal, 1 a single sample
    // paragraph with its link.
    const QByteArray rtf = state.range(0) == 0 ? QByteArray("{\\rtf1 Hello}")
                                               : Platform::RtfWriter::write(sampleText(1)).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::RtfReader::read(rtf));
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(rtfReadSmall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Building a long paragraph run by run, as the readers and the macro layer do.
void attributedStringAppend(benchmark::State& state)
{
    Platform::TextAttributes bold;
    bold.setBold(true);
    for (auto _ : state) {
        // Each iteration starts from an empty text; otherwise later iterations would append to an
        // ever longer one and the times would not compare.
        Platform::AttributedString text;
        // Even words are plain and odd ones bold, so no append has the attributes of the one
        // before it: 1000 words make 1000 changes of format.
        for (int i = 0; i < state.range(0); ++i)
            text.append(QStringLiteral("word "), i % 2 ? bold : Platform::TextAttributes());
        benchmark::DoNotOptimize(text.length());
    }
    // One item is one appended word. A time per item that grows with the argument means that an
    // append costs more the longer the text already is.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(attributedStringAppend)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void rtfWrite(benchmark::State& state)
{
    const Platform::AttributedString text = sampleText(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto rtf = Platform::RtfWriter::write(text);
        // The output size is known only after a write, so it is summed in the loop and reported
        // once at the end.
        bytes += rtf->size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(rtfWrite)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void rtfdRoundTrip(benchmark::State& state)
{
    Platform::AttributedString text = sampleText(int(state.range(0)));
    // One attachment of 100000 filler bytes follows the text. With 10 paragraphs it outweighs the
    // 496 units of text by far, so that case mostly measures how the payload is carried.
    text.append(Platform::AttributedString::fromAttachment(Platform::TextAttachment::image(
        QStringLiteral("picture.png"), QByteArray(100000, 'x'), {}, QSizeF(10, 10))));
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::RtfdArchive::read(Platform::RtfdArchive::write(text).value()));
}
BENCHMARK(rtfdRoundTrip)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void htmlRead(benchmark::State& state)
{
    const QString html = Platform::HtmlConversion::write(sampleText(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::HtmlConversion::read(html));
    // A QString counts UTF-16 units of two bytes each, so 1000 units are reported as 2000 bytes.
    state.SetBytesProcessed(state.iterations() * html.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(htmlRead)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A short paste from a browser: the size of most inputs that the importer and paste meet.
void htmlReadSmallPaste(benchmark::State& state)
{
    const QByteArray html =
        "<html><head><meta charset=\"utf-8\"></head><body><p style=\"margin-left: 0.5in\">"
        "Plain <b>bold</b> and <del>struck</del> text.</p>\n<ul>\n<li>First item\n</li>\n"
        "</ul>\n</body></html>\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::HtmlConversion::read(QByteArrayView(html)));
}
BENCHMARK(htmlReadSmallPaste)->Unit(benchmark::kMicrosecond);

void htmlWrite(benchmark::State& state)
{
    // No byte rate is set here; linear writing shows as a time about 100 times longer for 1000
    // paragraphs than for 10.
    const Platform::AttributedString text = sampleText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::HtmlConversion::write(text));
}
BENCHMARK(htmlWrite)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void snippetFileParse(benchmark::State& state)
{
    Platform::PropertyList record = Platform::PropertyList::dictionary();
    record.insert(QStringLiteral("title"), Platform::PropertyList::string(QStringLiteral("Title")));
    record.insert(QStringLiteral("text"), Platform::PropertyList::data(QByteArray(int(state.range(0)), 'x')));
    const QByteArray xml = record.toXml();
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::PropertyList::parseDictionary(xml));
    // The rate counts the XML that is parsed, not the size of the data value given as argument.
    state.SetBytesProcessed(state.iterations() * xml.size());
}
BENCHMARK(snippetFileParse)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application is made, since Qt picks its platform plugin in that
    // constructor; without it the run would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Qt has already taken its own options out of argc and argv, so the benchmark library parses
    // what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
