#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/store/GameRecord.h"
#include "server/store/GameStore.h"

struct sqlite3;
struct sqlite3_stmt;

// The lobby's registrations in an SQLite file (WAL journal), written through
// on every change so that a restart, even after a kill, finds every live game
// again. Every call throws StoreError when SQLite fails. Not thread-safe: its
// owner serialises all calls.
class SqliteGameFile final
{
public:
    // ":memory:" gives a file that lives only as long as the object. A file
    // that cannot be written is refused here, not at the first registration.
    explicit SqliteGameFile(const std::string &path);
    ~SqliteGameFile();
    SqliteGameFile(const SqliteGameFile &) = delete;
    SqliteGameFile &operator=(const SqliteGameFile &) = delete;

    std::vector<GameRecord> loadAll();

    // Stores a new game and returns its id. Ids are never reused, not even
    // after a restart, so a stale id can never name a newer game.
    std::int64_t insert(const GameRecord &game);
    void touch(std::int64_t id, std::int64_t lastSeenMs);
    // A caller joins or leaves a game, with the count that results.
    void addPlayer(std::int64_t id, const std::string &caller, int players);
    void removePlayer(std::int64_t id, const std::string &caller, int players);
    void remove(const std::vector<std::int64_t> &ids);

private:
    struct StatementDeleter
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    void close();
    void changePlayer(
        sqlite3_stmt *change, std::int64_t id, const std::string &caller, int players);
    Statement prepare(const char *sql);
    void exec(const char *sql);
    void stepDone(sqlite3_stmt *statement);
    [[noreturn]] void fail(const char *what);

    sqlite3 *m_db = nullptr;
    Statement m_insert;
    Statement m_touch;
    Statement m_setPlayers;
    Statement m_addPlayer;
    Statement m_removePlayer;
    Statement m_remove;
    Statement m_removePlayers;
};
