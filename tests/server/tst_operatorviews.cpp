// The operator's views and ban file on their own: JSON that stays valid
// whatever bytes a description holds, the views' copies while slow readers
// hold old ones, and the ban file's grammar.

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "server/operator/BanList.h"
#include "server/operator/GamePage.h"
#include "server/operator/GamesJson.h"
#include "server/operator/RenderedViews.h"

// Each private slot is a test case, and each slot ending in _data fills the table that QFETCH
// reads in the slot of the same name without the suffix.
class TestOperatorViews final : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs the raw bytes given as a description with the string a JSON parser must give
    // back after GamesJson::render.
    void jsonStaysValid_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quotes and backslashes")
            << QByteArray("say \"hi\" \\o/") << "say \"hi\" \\o/";
        // The explicit length keeps the row to exactly the seven bytes written, so the trailing CR
        // and LF are part of the description.
        QTest::newRow("control characters")
            << QByteArray("a\x01\x1f\tb\r\n", 7) << QString::fromLatin1("a\x01\x1f\tb\r\n");
        // Without the length 3 the constructor would stop at the NUL and the description would be
        // only "a".
        QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << QString::fromLatin1("a\0b", 3);
        // Two replacement characters are expected: \xff is never valid, and \xc3 starts a two-byte
        // sequence that "(" does not continue, so each becomes U+FFFD and "(" survives.
        QTest::newRow("malformed UTF-8")
            << QByteArray("x\xff\xc3(") << QStringLiteral("x\uFFFD\uFFFD(");
        // The three bytes are the UTF-8 form of U+2028, which must come back as that one
        // character.
        QTest::newRow("line separator")
            << QByteArray("a\xe2\x80\xa8z") << QStringLiteral("a\u2028z");
    }
    void jsonStaysValid()
    {
        QFETCH(QByteArray, description);
        QFETCH(QString, expected);
        // The 1000 in the entry and the 62 500 passed to render below give an age of 61.5 seconds,
        // which is expected as 61, and a generated time of 62.5 seconds, expected as 00:01:02.
        const std::vector<ListedGame> games { { 7, "192.0.2.1", 2, true,
            std::string(description.constData(), std::size_t(description.size())), 1000, "x" } };
        const std::string json = GamesJson::render(games, 62'500);
        // Zero-initialised so the NoError check below reads a value that fromJson has set.
        QJsonParseError error {};
        const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // A document that is not an object, or has no games, yields an empty object here and the
        // comparisons below fail rather than crash.
        const QJsonObject game = document.object().value("games").toArray().at(0).toObject();
        QCOMPARE(game.value("description").toString(), expected);
        QCOMPARE(game.value("age_seconds").toInteger(), 61);
        QCOMPARE(game.value("password").toBool(), true);
        QCOMPARE(document.object().value("generated").toString(),
            QStringLiteral("1970-01-01T00:01:02Z"));
    }

    // The policy allows the page's style sheet by its hash: a sheet that
    // differs from the hash is dropped by browsers without a word.
    void pageStyleMatchesItsPolicy()
    {
        // Rendered with no games, so the page must carry the empty-list message checked at the
        // end.
        const QByteArray page = QByteArray::fromStdString(GamePage::render({}, 0));
        // The 7 skips "<style>" itself; if the tag is missing, indexOf gives -1 and start becomes
        // 6, which the start > 7 check rejects.
        const qsizetype start = page.indexOf("<style>") + 7;
        const qsizetype end = page.indexOf("</style>");
        QVERIFY(start > 7 && end > start);
        // Exactly one style element, so the sheet that is hashed is the only one the browser would
        // see.
        QCOMPARE(page.count("<style"), 1);
        // The hash covers the exact bytes between the tags, base64-encoded, which is the form a
        // 'sha256-...' source in a Content-Security-Policy takes.
        const QByteArray hash
            = QCryptographicHash::hash(page.mid(start, end - start), QCryptographicHash::Sha256)
                  .toBase64();
        const std::string &policy = GamePage::contentSecurityPolicy();
        QVERIFY2(policy.find("style-src 'sha256-" + hash.toStdString() + "'") != std::string::npos,
            policy.c_str());
        QVERIFY(page.contains("No games are open right now."));
    }

    // A comment after "#" or a tab separator is not a reason: "# whole network" leaves the default
    // "Banned.", while the tab before "abuse" makes that the reason.
    void banFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("refusal"); // empty: not banned; "!": the file is refused
        QTest::newRow("address with reason")
            << QByteArray("198.51.100.7 Spamming the list.\n") << "198.51.100.7"
            << "NOT_OK Spamming the list.";
        QTest::newRow("without reason") << QByteArray("198.51.100.7\n") << "198.51.100.7"
                                        << "NOT_OK Banned.";
        QTest::newRow("other address") << QByteArray("198.51.100.7\n") << "198.51.100.8"
                                       << "";
        QTest::newRow("IPv4 prefix")
            << QByteArray("198.51.100.0/24 # whole network\n") << "198.51.100.200"
            << "NOT_OK Banned.";
        QTest::newRow("IPv6 prefix") << QByteArray("2001:db8::/32\tabuse\n") << "2001:db8:5::1"
                                     << "NOT_OK abuse";
        QTest::newRow("comment only") << QByteArray("# 198.51.100.7\n   \n") << "198.51.100.7"
                                      << "";
        // The control byte is written as %01 and the CR before the newline does not reach the
        // reason.
        QTest::newRow("control bytes in reason")
            << QByteArray("198.51.100.7 bad\x01one\r\n") << "198.51.100.7"
            << "NOT_OK bad%01one";
        QTest::newRow("saved with a byte-order mark")
            << QByteArray("\xef\xbb\xbf"
                          "198.51.100.7 Cheating.\r\n198.51.100.9\r\n")
            << "198.51.100.7"
            << "NOT_OK Cheating.";
        // An IPv4 caller is matched against IPv4-mapped IPv6 entries, so ::ffff:0:0/96 covers
        // every IPv4 address.
        QTest::newRow("every IPv4 address as IPv4-mapped IPv6")
            << QByteArray("::ffff:0:0/96\n") << "198.51.100.7"
            << "NOT_OK Banned.";
        QTest::newRow("IPv4-mapped network counts in 128 bits")
            << QByteArray("::ffff:198.51.100.0/120 mapped\n") << "198.51.100.9"
            << "NOT_OK mapped";
        QTest::newRow("IPv4-mapped network ends at its prefix")
            << QByteArray("::ffff:198.51.100.0/120\n") << "198.51.101.9"
            << "";
        QTest::newRow("host bits beyond the prefix are ignored")
            << QByteArray("198.51.100.77/24\n") << "198.51.100.1"
            << "NOT_OK Banned.";
        // The first matching line in file order wins, whether it is narrower or wider than a later
        // one.
        QTest::newRow("overlapping entries: the first written gives the reason")
            << QByteArray("198.51.100.7 Host.\n198.51.100.0/24 Network.\n2001:db8::/32\n")
            << "198.51.100.7"
            << "NOT_OK Host.";
        QTest::newRow("overlapping entries: a wider one written first")
            << QByteArray("198.51.100.0/24 Network.\n198.51.100.7 Host.\n") << "198.51.100.7"
            << "NOT_OK Network.";
        // Any line that is neither an address nor a valid prefix refuses the whole file; the
        // caller is left empty because these rows never look anyone up.
        QTest::newRow("a name") << QByteArray("198.51.100.7\nlobby.example.org\n") << ""
                                << "!";
        QTest::newRow("bad prefix") << QByteArray("198.51.100.0/33\n") << ""
                                    << "!";
        QTest::newRow("bad IPv6 prefix") << QByteArray("2001:db8::/129\n") << ""
                                         << "!";
        QTest::newRow("empty prefix") << QByteArray("198.51.100.0/\n") << ""
                                      << "!";
    }
    void banFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, caller);
        QFETCH(QString, refusal);
        std::string error;
        // On a refused file parse gives an empty result and fills error with a message naming the
        // line.
        auto entries = BanList::parse(file.toStdString(), error);
        if (refusal == QLatin1String("!")) {
            QVERIFY(!entries);
            QVERIFY2(error.starts_with("line "), error.c_str());
            return;
        }
        QVERIFY2(entries, error.c_str());
        BanList bans;
        // The parsed entries are moved into the list, and refusal yields no value for an address
        // that is not banned, which value_or turns into the empty string the table uses.
        bans.replace(std::move(*entries));
        QCOMPARE(QString::fromStdString(bans.refusal(caller.toStdString()).value_or("")), refusal);
    }

    // A list that changes at every look, and readers that keep every copy
    // they got (as slow readers do): no more than a few copies are ever
    // alive, and new ones come again once the readers let go.
    void heldCopiesBoundMemory()
    {
        // The clock is read only through the lambda given to RenderedViews, so the test moves time
        // forward by hand.
        std::atomic<std::int64_t> now { 1'000'000 };
        std::atomic<int> renders { 0 };
        // Every look finds one default game with an Ok outcome, so the listing is always usable.
        const auto listing = [] {
            return Listing(Outcome::Ok, std::make_shared<const std::vector<ListedGame>>(1));
        };
        // Each render returns a new numbered string, so two reads share a copy only if no render
        // happened between them; the same renderer serves both views.
        const auto render = [&renders](const std::vector<ListedGame> &, std::int64_t) {
            return "copy " + std::to_string(++renders);
        };
        RenderedViews views(listing, render, render, [&now] { return now.load(); });

        // Keeping every pointer alive stops any copy's address from being reused, so counting
        // addresses counts copies.
        std::vector<std::shared_ptr<const std::string>> held;
        std::set<const std::string *> distinct;
        for (int step = 0; step < 12; ++step) {
            now += 2500; // each read finds the copy due and waits for a look
            held.push_back(views.current(RenderedViews::View::Page, true).body);
            distinct.insert(held.back().get());
        }
        // Twelve reads that each find the copy due could make twelve copies; the bound allows only
        // three to five.
        QVERIFY2(distinct.size() >= 3 && distinct.size() <= 5,
            qPrintable(QString::number(distinct.size())));

        // The address of the newest held copy, kept so the read after the release can be told
        // apart from it.
        const std::string *last = held.back().get();
        held.clear();
        now += 2500;
        const auto fresh = views.current(RenderedViews::View::Page, true);
        // Once the readers let go, the read is served again and with a copy newer than any held
        // one.
        QVERIFY(fresh.available);
        QVERIFY(fresh.body.get() != last);

        // HEAD takes the copy there is, however old.
        now += 10'000;
        // Even 10 000 later, a read with false returns the very same shared copy, with no new
        // render.
        QCOMPARE(views.current(RenderedViews::View::Page, false).body, fresh.body);
    }

    // The hold ends at its third argument and that moment is already outside it: held at 4999 but
    // not at 5000.
    void holdsLapse()
    {
        BanList bans;
        bans.hold("192.0.2.1", 1000, 5000);
        QVERIFY(bans.held("192.0.2.1", 4999));
        QVERIFY(!bans.held("192.0.2.1", 5000));
        QVERIFY(!bans.held("192.0.2.2", 4999));
        // A hold on an address does not make it refused.
        QVERIFY(!bans.refusal("192.0.2.1"));
    }
};

// Runs the tests under a QCoreApplication, and the moc include supplies the Q_OBJECT code for a
// class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestOperatorViews)
#include "tst_operatorviews.moc"
