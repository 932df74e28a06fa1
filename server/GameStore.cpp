/*
 * Keeps the lobby's game records in one SQLite table in WAL mode. The constructor prepares the
 * four writes (insert, touch, setPlayers, remove) once, and every later call reuses them. Each
 * write binds its values under a StatementUse guard and steps once through stepDone; any result
 * other than done becomes a StoreError from fail, carrying SQLite's own message. loadAll reads
 * every row back in id order. In both the destructor and the constructor's failure path, the
 * prepared statements are finalized before the connection is closed.
 */
#include "GameStore.h"

#include <sqlite3.h>

namespace {

// Resets a statement on every way out of a call, so a failed step never
// leaves it holding a read or write lock.
class StatementUse final
{
public:
    explicit StatementUse(sqlite3_stmt *statement)
        : m_statement(statement)
    { }
    // Resetting releases the statement's locks so it can run again. Clearing the bindings drops
    // the pointers to the caller's strings, which insert binds with SQLITE_STATIC and which may be
    // freed once the call returns.
    ~StatementUse()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

private:
    sqlite3_stmt *m_statement;
};

} // namespace

// Used by the Statement unique_ptr, so each prepared statement is finalized when its owner resets
// or is destroyed.
void GameStore::StatementDeleter::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

GameStore::GameStore(const std::string &path)
{
    // NOMUTEX opens the connection in multi-thread mode: SQLite takes no lock of its own on it, so
    // the caller must keep concurrent calls apart.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // On failure sqlite3_open_v2 may still hand back a handle that must be closed; a null
        // handle means it could not even allocate one.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError("cannot open " + path + ": " + message);
    }
    try {
        // A call that meets a lock held by another connection waits up to 2000 ms before failing
        // as busy.
        sqlite3_busy_timeout(m_db, 2000);
        exec("PRAGMA journal_mode=WAL");
        // With WAL, NORMAL survives a killed process; only a power cut may lose
        // the last commits, which a keep-alive restores within its period.
        exec("PRAGMA synchronous=NORMAL");
        // AUTOINCREMENT is what keeps ids from being reused, even after the highest row is
        // deleted. The columns match the fields loadAll fills.
        exec("CREATE TABLE IF NOT EXISTS games ("
             " id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " address TEXT NOT NULL,"
             " description TEXT NOT NULL,"
             " password INTEGER NOT NULL,"
             " players INTEGER NOT NULL,"
             " token TEXT NOT NULL,"
             " owner TEXT NOT NULL,"
             " created_ms INTEGER NOT NULL,"
             " last_seen_ms INTEGER NOT NULL)");
        m_insert = prepare("INSERT INTO games (address, description, password, players, token,"
                           " owner, created_ms, last_seen_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        m_touch = prepare("UPDATE games SET last_seen_ms = ? WHERE id = ?");
        m_setPlayers = prepare("UPDATE games SET players = ? WHERE id = ?");
        m_remove = prepare("DELETE FROM games WHERE id = ?");
    } catch (...) {
        // The destructor does not run for a constructor that throws, so cleanup happens here.
        // Statements go first, because sqlite3_close refuses to close a connection that still has
        // unfinalized statements.
        m_insert.reset();
        m_touch.reset();
        m_setPlayers.reset();
        m_remove.reset();
        sqlite3_close(m_db);
        throw;
    }
}

GameStore::~GameStore()
{
    m_insert.reset();
    m_touch.reset();
    m_setPlayers.reset();
    m_remove.reset();
    sqlite3_close(m_db);
}

std::vector<GameRecord> GameStore::loadAll()
{
    // Prepared per call rather than kept, since it runs only at load; it is finalized when select
    // leaves scope.
    const Statement select
        = prepare("SELECT id, address, description, password, players, token, owner, created_ms,"
                  " last_seen_ms FROM games ORDER BY id");
    std::vector<GameRecord> games;
    for (;;) {
        const int rc = sqlite3_step(select.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail("load");
        // A NULL column reads as an empty string.
        const auto text = [&](int column) {
            const auto *value = sqlite3_column_text(select.get(), column);
            return value ? std::string(reinterpret_cast<const char *>(value)) : std::string();
        };
        GameRecord game;
        game.id = sqlite3_column_int64(select.get(), 0);
        game.address = text(1);
        game.description = text(2);
        game.hasPassword = sqlite3_column_int(select.get(), 3) != 0;
        game.players = sqlite3_column_int(select.get(), 4);
        game.token = text(5);
        game.owner = text(6);
        game.createdMs = sqlite3_column_int64(select.get(), 7);
        game.lastSeenMs = sqlite3_column_int64(select.get(), 8);
        games.push_back(std::move(game));
    }
    return games;
}

// The text is bound with SQLITE_STATIC, so SQLite reads the caller's buffers without copying them;
// game must stay unchanged until stepDone returns.
std::int64_t GameStore::insert(const GameRecord &game)
{
    sqlite3_stmt *s = m_insert.get();
    const StatementUse use(s);
    sqlite3_bind_text(s, 1, game.address.data(), int(game.address.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, game.description.data(), int(game.description.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 3, game.hasPassword ? 1 : 0);
    sqlite3_bind_int(s, 4, game.players);
    sqlite3_bind_text(s, 5, game.token.data(), int(game.token.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 6, game.owner.data(), int(game.owner.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 7, game.createdMs);
    sqlite3_bind_int64(s, 8, game.lastSeenMs);
    stepDone(s);
    return sqlite3_last_insert_rowid(m_db);
}

// An id with no row updates nothing and still succeeds; setPlayers behaves the same way.
void GameStore::touch(std::int64_t id, std::int64_t lastSeenMs)
{
    sqlite3_stmt *s = m_touch.get();
    const StatementUse use(s);
    sqlite3_bind_int64(s, 1, lastSeenMs);
    sqlite3_bind_int64(s, 2, id);
    stepDone(s);
}

void GameStore::setPlayers(std::int64_t id, int players)
{
    sqlite3_stmt *s = m_setPlayers.get();
    const StatementUse use(s);
    sqlite3_bind_int(s, 1, players);
    sqlite3_bind_int64(s, 2, id);
    stepDone(s);
}

void GameStore::remove(const std::vector<std::int64_t> &ids)
{
    if (ids.empty())
        return;
    // One transaction, so that an expiry sweep costs one commit.
    exec("BEGIN");
    try {
        for (const std::int64_t id : ids) {
            // The guard is inside the loop, so the statement is reset after each id and can be
            // bound again.
            sqlite3_stmt *s = m_remove.get();
            const StatementUse use(s);
            sqlite3_bind_int64(s, 1, id);
            stepDone(s);
        }
        exec("COMMIT");
    } catch (...) {
        // Called directly instead of through exec, so a failing rollback cannot throw over the
        // error being rethrown.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

GameStore::Statement GameStore::prepare(const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        fail("prepare");
    return Statement(statement);
}

void GameStore::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

// Any result other than SQLITE_DONE counts as a failure, including SQLITE_ROW.
void GameStore::stepDone(sqlite3_stmt *statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail("write");
}

// The message is the connection's most recent error, so it must be read before any other call on
// m_db.
void GameStore::fail(const char *what)
{
    throw StoreError(std::string(what) + ": " + sqlite3_errmsg(m_db));
}
