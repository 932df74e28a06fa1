// Loading and sorting a large list beside the bare work on the same bytes:
// a plain split of the reply, and a plain stable sort of the same strings.
#include <benchmark/benchmark.h>

#include <QStringList>

#include <algorithm>
#include <vector>

#include "GameList.h"
#include "GameListTable.h"

namespace {

constexpr int Records = 10000;

const QString &reply()
{
    static const QString text = [] {
        QString s;
        for (int i = 0; i < Records; ++i)
            s += QStringLiteral("10.%1.%2.%3 %4 %5/8 %6 Game of host %7<BR>")
                     .arg(i % 7)
                     .arg((i * 37) % 256)
                     .arg(i % 256)
                     .arg((i * 7919) % 100000)
                     .arg(i % 8)
                     .arg(i % 2)
                     .arg(i * 13 % 1000);
        return s;
    }();
    return text;
}

std::optional<QStringList> fakePing(const QStringList &hosts)
{
    QStringList results;
    results.reserve(hosts.size());
    for (qsizetype i = 0; i < hosts.size(); ++i)
        results.append(i % 5 ? QString::number(i % 300) : QStringLiteral("Firewalled"));
    return results;
}

void BM_BareSplit(benchmark::State &state)
{
    for (auto _ : state) {
        const QStringList records = reply().split(QStringLiteral("<BR>"));
        qsizetype parts = 0;
        for (const QString &record : records)
            parts += record.split(QLatin1Char(' ')).size();
        benchmark::DoNotOptimize(parts);
    }
}
BENCHMARK(BM_BareSplit)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State &state)
{
    GameListTable table;
    for (auto _ : state) {
        loadGameList(table, reply(), fakePing, QStringLiteral("No ping"));
        benchmark::DoNotOptimize(table.rowCount());
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_BareStableSort(benchmark::State &state)
{
    GameListTable table;
    loadGameList(table, reply(), fakePing, QStringLiteral("No ping"));
    std::vector<QString> texts;
    for (int row = 0; row < table.rowCount(); ++row)
        texts.push_back(table.text(row, GameListTable::Field(state.range(0))));
    for (auto _ : state) {
        std::vector<QString> copy = texts;
        std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_BareStableSort)
    ->DenseRange(0, GameListTable::FieldCount - 1)
    ->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State &state)
{
    GameListTable table;
    loadGameList(table, reply(), fakePing, QStringLiteral("No ping"));
    bool descending = false;
    for (auto _ : state) {
        // Alternating keeps each pass a full reorder, as title clicks do.
        table.sort(GameListTable::Field(state.range(0)), false, descending);
        descending = !descending;
        benchmark::DoNotOptimize(table.currentRow());
    }
}
BENCHMARK(BM_Sort)->DenseRange(0, GameListTable::FieldCount - 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
