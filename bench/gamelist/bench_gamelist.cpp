// The sort/filter proxy over a large list beside the bare work on the same
// strings: a filter keystroke against a plain case-insensitive substring scan
// of the addresses and descriptions, a sort against a plain std::stable_sort
// of the column's cell texts.
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QTableView>

#include "gamelist/GameListModel.h"
#include "gamelist/GameListSortFilterModel.h"

namespace {

using C = GameListModel::Column;
using namespace std::chrono_literals;

std::vector<GameRow> makeRows(int count)
{
    static const std::array<const char *, 6> Words { "Deathmatch", "coop", "Capture the flag",
        "newbies welcome", "clan war", "Survival" };
    std::vector<GameRow> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        GameRow row;
        row.address = QStringLiteral("10.%1.%2.%3").arg(i % 7).arg((i * 37) % 256).arg(i % 256);
        if (i % 5 == 0)
            row.ping = { PingResult::Status::NoReply, 0ms };
        else
            row.ping = { PingResult::Status::Answered, std::chrono::milliseconds(i % 300) };
        row.gameId = (i * 7919) % 1000003;
        row.players = QStringLiteral("%1/8").arg(i % 8);
        row.hasPassword = i % 3 == 0;
        row.description = QStringLiteral("%1 of host %2, %3 rounds")
                              .arg(QLatin1String(Words[std::size_t(i) % Words.size()]))
                              .arg(i * 13 % 10000)
                              .arg(i % 40);
        rows.push_back(std::move(row));
    }
    return rows;
}

// A player types a digit into "host 1" and takes it back: every keystroke
// either narrows the list or widens it again.
const std::array<QString, 2> Keystrokes { QStringLiteral("host 1"), QStringLiteral("host 12") };

// The C locale compares code points; a named one runs the ICU collation.
QLocale sortLocale(std::int64_t named)
{
    return named ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale::c();
}

struct Proxy
{
    GameListModel model;
    GameListSortFilterModel proxy;

    Proxy(int count, int sortColumn, std::int64_t namedLocale)
    {
        proxy.setSortLocale(sortLocale(namedLocale));
        proxy.setSourceModel(&model);
        model.setRows(makeRows(count));
        if (sortColumn >= 0)
            proxy.sort(sortColumn, Qt::AscendingOrder);
    }
};

// Arguments: rows, sort column (-1: the lobby's order), named locale.
void BM_ProxyFilter(benchmark::State &state)
{
    Proxy p(int(state.range(0)), int(state.range(1)), state.range(2));
    std::size_t key = 0;
    for (auto _ : state) {
        p.proxy.setFilterText(Keystrokes[key++ % Keystrokes.size()]);
        benchmark::DoNotOptimize(p.proxy.rowCount());
    }
}

// The same keystroke with a table view on the proxy, as in the window: the
// view takes every removed and inserted row. Arguments: rows, sort column.
void BM_ViewFilter(benchmark::State &state)
{
    Proxy p(int(state.range(0)), int(state.range(1)), 0);
    QTableView view;
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(17);
    view.setModel(&p.proxy);
    view.resize(647, 572);
    view.show();
    QApplication::processEvents();
    std::size_t key = 0;
    for (auto _ : state) {
        p.proxy.setFilterText(Keystrokes[key++ % Keystrokes.size()]);
        // The repaint that follows belongs to the keystroke too.
        QApplication::processEvents();
        benchmark::DoNotOptimize(p.proxy.rowCount());
    }
}

void BM_BareScan(benchmark::State &state)
{
    std::vector<QString> addresses, descriptions;
    for (const GameRow &row : makeRows(int(state.range(0)))) {
        addresses.push_back(row.address);
        descriptions.push_back(row.description);
    }
    std::vector<int> shown;
    std::size_t key = 0;
    for (auto _ : state) {
        const QString &text = Keystrokes[key++ % Keystrokes.size()];
        shown.clear();
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            if (addresses[i].contains(text, Qt::CaseInsensitive)
                || descriptions[i].contains(text, Qt::CaseInsensitive))
                shown.push_back(int(i));
        }
        benchmark::DoNotOptimize(shown.data());
    }
}

// Arguments: rows, column, named locale.
void BM_ProxySort(benchmark::State &state)
{
    Proxy p(int(state.range(0)), -1, state.range(2));
    const int column = int(state.range(1));
    bool descending = false;
    for (auto _ : state) {
        // Alternating makes every pass a full reorder, as title clicks do.
        p.proxy.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
        benchmark::DoNotOptimize(p.proxy.rowCount());
    }
}

// Every host's result arriving on its own into a list sorted by PING that
// hides unreachable hosts, as a refresh fills it in. Arguments: rows.
void BM_PingsArrive(benchmark::State &state)
{
    const int count = int(state.range(0));
    std::vector<GameRow> rows = makeRows(count);
    std::vector<PingResult> results;
    results.reserve(rows.size());
    for (GameRow &row : rows)
        results.push_back(std::exchange(row.ping, PingResult {}));
    Proxy p(0, C::Ping, 0);
    p.proxy.setHideUnreachable(true);
    for (auto _ : state) {
        state.PauseTiming();
        p.model.setRows(rows);
        state.ResumeTiming();
        for (int row = 0; row < count; ++row)
            p.model.setPings({ { row, results[std::size_t(row)] } });
        benchmark::DoNotOptimize(p.proxy.rowCount());
    }
}

void BM_BareStableSort(benchmark::State &state)
{
    std::vector<QString> texts;
    for (const GameRow &row : makeRows(int(state.range(0))))
        texts.push_back(GameListModel::cellText(row, C(state.range(1))));
    // The C locale's collation is the plain code point order.
    QCollator collator(sortLocale(state.range(2)));
    collator.setCaseSensitivity(Qt::CaseSensitive);
    for (auto _ : state) {
        std::vector<QString> copy = texts;
        if (state.range(2))
            std::stable_sort(copy.begin(), copy.end(), collator);
        else
            std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

void sizes(benchmark::internal::Benchmark *b, std::initializer_list<int> columns,
    std::initializer_list<int> locales = { 0, 1 })
{
    for (int rows : { 10000, 100000 }) {
        for (int column : columns) {
            for (int locale : locales)
                b->Args({ rows, column, locale });
        }
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ProxyFilter)->Apply([](auto *b) { sizes(b, { -1, C::Ping, C::Description }); });
BENCHMARK(BM_ViewFilter)->Apply([](auto *b) { sizes(b, { -1, C::Ping }, { 0 }); });
BENCHMARK(BM_BareScan)->Apply([](auto *b) { sizes(b, { 0 }, { 0 }); });
BENCHMARK(BM_ProxySort)->Apply([](auto *b) {
    sizes(b, { C::Address, C::Ping, C::GameId, C::Description });
});
BENCHMARK(BM_PingsArrive)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStableSort)->Apply([](auto *b) {
    sizes(b, { C::Address, C::Ping, C::GameId, C::Description });
});

} // namespace

// The view needs an application; without a display it draws offscreen.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
