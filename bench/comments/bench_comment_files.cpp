// Import (bytes to sorted store) and export of a 100,000-comment file.
#include "comment_file_generator.h"
#include "comments/comment_export.h"
#include "comments/comment_import.h"
#include "comments/download_saver.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace lumaflux;

namespace {

const QByteArray& sampleFile()
{
    // Built on the first call and shared after that, so the benchmarks here work on the same
    // bytes, and the cost of making them falls before the timing loop of whichever runs first.
    static const QByteArray file = bench::generateCommentFile(100000);
    return file;
}

CommentStore importedStore()
{
    CommentStore store;
    // The batch is dereferenced without a test, which relies on the generated text importing.
    store.replaceAll(std::move(*importCommentFile(sampleFile(), defaultImportContext()).batch));
    return store;
}

void BM_ImportToSortedStore(benchmark::State& state)
{
    const QByteArray& file = sampleFile();
    const ImportContext context = defaultImportContext();
    size_t memory = 0;
    for (auto _ : state) {
        // A new store each pass keeps one import from building on the last; its destruction at the
        // end of the pass is timed too.
        CommentStore store;
        ImportResult result = importCommentFile(file, context);
        store.replaceAll(std::move(*result.batch));
        // Has to be read while this pass's store exists; the counters below report the last pass.
        memory = store.memoryBytes();
        benchmark::DoNotOptimize(store.comments().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
    state.counters["file_MB"] = double(file.size()) / 1e6;
    state.counters["store_MB"] = double(memory) / 1e6;
    state.counters["store_per_file"] = double(memory) / double(file.size());
}
BENCHMARK(BM_ImportToSortedStore)->Unit(benchmark::kMillisecond);

// The export text as the program makes it: in chunks handed to a sink (here
// one that only counts), the way the file writer receives them.
void exportText(benchmark::State& state, bool (*write)(std::span<const Comment>, const ExportSink&))
{
    const CommentStore store = importedStore();
    qsizetype bytes = 0;
    for (auto _ : state) {
        // Restarted each pass so that it ends as the size of one export, which is multiplied by
        // the pass count below. Without this, three passes of 10 MB would count as 3 x 30 = 90 MB
        // instead of 30.
        bytes = 0;
        write(store.comments(), [&bytes](const QByteArray& chunk) {
            bytes += chunk.size();
            benchmark::DoNotOptimize(chunk.constData());
            return true;
        });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["text_MB"] = double(bytes) / 1e6;
}

void BM_ExportJsonText(benchmark::State& state)
{
    exportText(state, writeJsonExport);
}
BENCHMARK(BM_ExportJsonText)->Unit(benchmark::kMillisecond);

void BM_ExportCsvText(benchmark::State& state)
{
    exportText(state, writeCsvExport);
}
BENCHMARK(BM_ExportCsvText)->Unit(benchmark::kMillisecond);

// End to end: the text written through a temporary file renamed into place.
void BM_ExportJsonToFile(benchmark::State& state)
{
    const CommentStore store = importedStore();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumaflux.json"));
    for (auto _ : state) {
        // The path stays the same, so from the second pass on an existing file is replaced. A
        // short or failed write makes the sink return false.
        const SaveResult saved = writeFileAtomically(path, [&store](QIODevice& file) {
            return writeJsonExport(
                store.comments(), [&file](const QByteArray& chunk) { return file.write(chunk) == chunk.size(); });
        });
        if (!saved.ok)
            state.SkipWithError("write failed");
    }
    // The size must be read before the function returns, since QTemporaryDir deletes the file when
    // destroyed.
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}
BENCHMARK(BM_ExportJsonToFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
