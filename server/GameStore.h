#pragma once

#include "GameRecord.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class StoreError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The lobby's registrations in SQLite (WAL journal), written through on every
// change so that a restart, even after a kill, finds every live game again.
// Not thread-safe: the registry serialises all calls.
class GameStore final
{
public:
    // ":memory:" gives a store that lives only as long as the object.
    explicit GameStore(const std::string &path);
    ~GameStore();
    GameStore(const GameStore &) = delete;
    GameStore &operator=(const GameStore &) = delete;

    std::vector<GameRecord> loadAll();

    // Stores a new game and returns its id. Ids are never reused, not even
    // after a restart, so a stale id can never name a newer game.
    std::int64_t insert(const GameRecord &game);
    void touch(std::int64_t id, std::int64_t lastSeenMs);
    void setPlayers(std::int64_t id, int players);
    void remove(const std::vector<std::int64_t> &ids);

private:
    struct StatementDeleter
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    Statement prepare(const char *sql);
    void exec(const char *sql);
    void stepDone(sqlite3_stmt *statement);
    [[noreturn]] void fail(const char *what);

    sqlite3 *m_db = nullptr;
    Statement m_insert;
    Statement m_touch;
    Statement m_setPlayers;
    Statement m_remove;
};
