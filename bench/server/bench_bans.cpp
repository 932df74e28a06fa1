// The ban list's cost with a large file: a lookup with 100,000 entries (and,
// as the baseline in the same run, with 10), for callers that are banned and
// callers that are not; and putting such a file in force (parse + swap).
// Run by bench/server/bans.sh.

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "server/operator/BanList.h"

namespace {

// Half single addresses, half /24s and IPv6 /48s, as an operator's file grows.
std::string banFile(int entries)
{
    std::string text;
    for (int i = 0; i < entries; ++i) {
        if (i % 4 == 0)
            text += "10." + std::to_string(i >> 16 & 0xff) + '.' + std::to_string(i >> 8 & 0xff)
                + '.' + std::to_string(i & 0xff) + " Cheating.\n";
        else if (i % 4 == 1)
            text += "11." + std::to_string(i >> 8 & 0xff) + '.' + std::to_string(i & 0xff)
                + ".0/24\n";
        else
            text += "2001:db8:" + std::to_string(i % 10000) + ':' + std::to_string(i / 10000)
                + "::/64 Spam.\n";
    }
    return text;
}

std::vector<std::string> callers(int count)
{
    // The fixed seed gives the same callers on every run and for both file sizes.
    std::mt19937 random(7);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        const unsigned n = random();
        // Odd i gives IPv4 callers in 10.0.x.x or 10.1.x.x, where the 100,000-entry file's single
        // bans lie, since i >> 16 is 0 or 1 for any i below 100,000. Even i gives IPv6 callers
        // whose third group runs up to 19,999.
        if (i % 2)
            out.push_back("10." + std::to_string(n >> 16 & 0x1) + '.'
                + std::to_string(n >> 8 & 0xff) + '.' + std::to_string(n & 0xff));
        else
            out.push_back("2001:db8:" + std::to_string(n % 20000) + ":1::" + std::to_string(n % 7));
    }
    return out;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double lookupNanoseconds(const BanList &bans, const std::vector<std::string> &who, int rounds)
{
    // Summing the refusals and printing the sum afterwards puts every lookup's result to use.
    std::size_t banned = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const std::string &caller : who)
            banned += bans.refusal(caller).has_value();
    }
    const double seconds = secondsSince(start);
    std::fprintf(stderr, "(%zu banned)\n", banned);
    // The mean per lookup: 20 rounds of 10,000 callers make 200,000 lookups, so 0.4 s gives 2,000
    // ns.
    return seconds * 1e9 / (double(rounds) * double(who.size()));
}

} // namespace

int main()
{
    const std::vector<std::string> who = callers(10000);
    double small = 0;
    double large = 0;
    double reload = 0;
    // The 10-entry file runs first and gives the baseline; the 100,000-entry file gives the large
    // lookup and the reload time.
    for (const int entries : { 10, 100000 }) {
        const std::string text = banFile(entries);
        std::string error;
        // The clock starts after the text is built, so it times parse and replace only.
        const auto start = std::chrono::steady_clock::now();
        auto parsed = BanList::parse(text, error);
        BanList bans;
        bans.replace(std::move(*parsed));
        const double inForce = secondsSince(start);
        const double ns = lookupNanoseconds(bans, who, 20);
        std::printf("%6d entries (%zu bytes): in force in %.3f s, lookup %.0f ns\n", entries,
            text.size(), inForce, ns);
        (entries == 10 ? small : large) = ns;
        if (entries != 10)
            reload = inForce;
    }
    // Dividing nanoseconds by 1000 gives microseconds: 2,500 ns with 100,000 entries and 500 ns
    // with 10 print 2.50 us and 5.00 x.
    std::printf("lookup with 100,000 entries: %.2f us (target < 5), %.2f x the lookup with 10\n",
        large / 1000, large / small);
    std::printf(
        "100,000 entries put in force in %.3f s (target < 2, the lobby's reload: bans.sh)\n",
        reload);
}
