// A filter edit over a 100,000-comment store: every record marked again, as the
// library does when the viewer changes a list.
#include "comment_file_generator.h"
#include "comments/comment_library.h"

#include <benchmark/benchmark.h>

using namespace lumaflux;

namespace {

CommentLibrary& library()
{
    static CommentLibrary* library = [] {
        auto* made = new CommentLibrary;
        made->applyImport(
            std::move(*importCommentFile(bench::generateCommentFile(100000), defaultImportContext()).batch));
        return made;
    }();
    return *library;
}

FilterLists listsOf(int kinds, int variant)
{
    FilterLists lists;
    const QString v = QString::number(variant);
    if (kinds & 1)
        lists.words = {"草" + v, "ｗｗｗ", "spoiler", "ネタバレ", "きた" + v, "８８８８", "荒らし", "NG", "うぽつ" + v,
            "(´・ω・`)"};
    if (kinds & 2)
        lists.patterns = {"^w+$", "(?i)spoil", "[0-9]{6,}" + v, "^(.)\\1{9,}", "ｷﾀ━+"};
    if (kinds & 4) {
        for (int i = 0; i < 50; ++i)
            lists.userIds << QStringLiteral("user%1_%2").arg(i).arg(variant);
        lists.commands = {"shita", "red", "big"};
    }
    return lists;
}

// Arguments: which kinds (1 words, 2 patterns, 4 user ids and commands).
void BM_FilterEdit(benchmark::State& state)
{
    CommentLibrary& lib = library();
    const int kinds = int(state.range(0));
    lib.setFilters(listsOf(kinds, 0)); // the bodies are folded by the first edit that needs them
    int variant = 0;
    for (auto _ : state) {
        lib.setFilters(listsOf(kinds, ++variant % 2));
        benchmark::DoNotOptimize(lib.hiddenCount());
    }
    state.counters["hidden"] = double(lib.hiddenCount());
    lib.setFilters({});
}
BENCHMARK(BM_FilterEdit)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond);

// The first edit with words after an import: every body is folded once.
void BM_FilterFirstWordsAfterImport(benchmark::State& state)
{
    const QByteArray file = bench::generateCommentFile(100000);
    for (auto _ : state) {
        state.PauseTiming();
        CommentLibrary lib;
        lib.applyImport(std::move(*importCommentFile(file, defaultImportContext()).batch));
        state.ResumeTiming();
        lib.setFilters(listsOf(7, 0));
        benchmark::DoNotOptimize(lib.hiddenCount());
    }
}
BENCHMARK(BM_FilterFirstWordsAfterImport)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
