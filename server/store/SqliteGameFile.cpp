/*
 * Keeps the lobby's games in a SQLite file. The constructor opens or creates the file, proves it
 * can be written, switches to WAL, creates the tables and prepares the statements that every write
 * reuses. loadAll reads all games, then their joined callers, pairing the two id-ordered results
 * in one pass. Each write binds into a prepared statement under a StatementUse guard, and writes
 * touching several rows run in one transaction that is rolled back if anything throws. The
 * connection is opened with SQLITE_OPEN_NOMUTEX, so one object must not be used from two threads
 * at once.
 */
#include "server/store/SqliteGameFile.h"

#include <sqlite3.h>

namespace {

// Resets a statement on every way out of a call, so a failed step never
// leaves it holding a read or write lock.
class StatementUse final
{
public:
    // Does not own the statement; the prepared statement outlives the guard and is only reset
    // here.
    explicit StatementUse(sqlite3_stmt *statement)
        : m_statement(statement)
    { }
    ~StatementUse()
    {
        sqlite3_reset(m_statement);
        // Clearing matters because the text is bound with SQLITE_STATIC: the bindings point at the
        // caller's strings, which may be gone once the call returns.
        sqlite3_clear_bindings(m_statement);
    }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

private:
    sqlite3_stmt *m_statement;
};

} // namespace

void SqliteGameFile::StatementDeleter::operator()(sqlite3_stmt *statement) const
{
    // sqlite3_finalize on a null pointer is a no-op, so an empty Statement is harmless.
    sqlite3_finalize(statement);
}

SqliteGameFile::SqliteGameFile(const std::string &path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // On failure SQLite may still hand back a handle carrying the error message; it must be closed
    // even so. A null handle means it could not allocate one.
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError("cannot open the database " + path + ": " + message);
    }
    try {
        // sqlite3_db_readonly gives 1 only for a read-only file; -1 (no such database) does not
        // trip this check.
        if (sqlite3_db_readonly(m_db, "main") == 1)
            throw StoreError("it is read-only; the lobby must be able to write it");
        // Bounds the wait of every request on a lock held by another process.
        sqlite3_busy_timeout(m_db, 1000);
        // The journal mode is stored in the file, so it lasts for later opens; in WAL, readers do
        // not block the writer.
        exec("PRAGMA journal_mode=WAL");
        // With WAL, NORMAL survives a killed process; only a power cut may lose
        // the last commits, which a keep-alive restores within its period.
        exec("PRAGMA synchronous=NORMAL");
        // AUTOINCREMENT keeps ids from being reused, even after the highest id is deleted.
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
        // The key allows a caller only once per game, which INSERT OR IGNORE below relies on.
        exec("CREATE TABLE IF NOT EXISTS players ("
             " game_id INTEGER NOT NULL,"
             " caller TEXT NOT NULL,"
             " PRIMARY KEY (game_id, caller)) WITHOUT ROWID");
        // Opening may succeed on a file or folder the lobby cannot write;
        // one real write tells now rather than at the first registration.
        exec("CREATE TABLE IF NOT EXISTS opened (at INTEGER NOT NULL)");
        // Delete then insert keeps exactly one row; the insert is the write that proves the file
        // is writable.
        exec("DELETE FROM opened");
        exec("INSERT INTO opened VALUES (strftime('%s', 'now'))");
        m_insert = prepare("INSERT INTO games (address, description, password, players, token,"
                           " owner, created_ms, last_seen_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        m_touch = prepare("UPDATE games SET last_seen_ms = ? WHERE id = ?");
        m_setPlayers = prepare("UPDATE games SET players = ? WHERE id = ?");
        m_addPlayer = prepare("INSERT OR IGNORE INTO players (game_id, caller) VALUES (?, ?)");
        m_removePlayer = prepare("DELETE FROM players WHERE game_id = ? AND caller = ?");
        m_remove = prepare("DELETE FROM games WHERE id = ?");
        m_removePlayers = prepare("DELETE FROM players WHERE game_id = ?");
    } catch (const StoreError &e) {
        // The destructor does not run when a constructor throws, so statements prepared so far and
        // the connection are released here.
        close();
        throw StoreError("cannot use the database " + path + ": " + e.what());
    }
}

SqliteGameFile::~SqliteGameFile()
{
    close();
}

// Statements are finalized before the connection, since sqlite3_close refuses to close while
// statements remain. Closing a null connection is a no-op.
void SqliteGameFile::close()
{
    m_insert.reset();
    m_touch.reset();
    m_setPlayers.reset();
    m_addPlayer.reset();
    m_removePlayer.reset();
    m_remove.reset();
    m_removePlayers.reset();
    sqlite3_close(m_db);
    m_db = nullptr;
}

std::vector<GameRecord> SqliteGameFile::loadAll()
{
    // Prepared per call and finalized on return, since loading is rare.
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
        // The columns are NOT NULL; a null still reads as an empty string.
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
    const Statement players = prepare("SELECT game_id, caller FROM players ORDER BY game_id");
    std::size_t next = 0;
    for (;;) {
        const int rc = sqlite3_step(players.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail("load");
        const std::int64_t id = sqlite3_column_int64(players.get(), 0);
        // Both results are ordered by id, so next only moves forward. For games 3, 5 and 9 with
        // player rows 4, 5, 5 and 9: row 4 matches nothing and is skipped, both 5s go to index 1,
        // and 9 goes to index 2.
        while (next < games.size() && games[next].id < id)
            ++next;
        const auto *caller = sqlite3_column_text(players.get(), 1);
        if (next < games.size() && games[next].id == id && caller)
            games[next].joined.insert(reinterpret_cast<const char *>(caller));
    }
    return games;
}

std::int64_t SqliteGameFile::insert(const GameRecord &game)
{
    sqlite3_stmt *s = m_insert.get();
    const StatementUse use(s);
    sqlite3_bind_text(s, 1, game.address.data(), int(game.address.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, game.description.data(), int(game.description.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 3, game.hasPassword ? 1 : 0);
    // The count is stored as given; it is not derived from the players table.
    sqlite3_bind_int(s, 4, game.players);
    sqlite3_bind_text(s, 5, game.token.data(), int(game.token.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 6, game.owner.data(), int(game.owner.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 7, game.createdMs);
    sqlite3_bind_int64(s, 8, game.lastSeenMs);
    stepDone(s);
    // The new game's id: the rowid of the last insert on this connection.
    return sqlite3_last_insert_rowid(m_db);
}

void SqliteGameFile::touch(std::int64_t id, std::int64_t lastSeenMs)
{
    sqlite3_stmt *s = m_touch.get();
    const StatementUse use(s);
    sqlite3_bind_int64(s, 1, lastSeenMs);
    sqlite3_bind_int64(s, 2, id);
    stepDone(s);
}

void SqliteGameFile::addPlayer(std::int64_t id, const std::string &caller, int players)
{
    changePlayer(m_addPlayer.get(), id, caller, players);
}

void SqliteGameFile::removePlayer(std::int64_t id, const std::string &caller, int players)
{
    changePlayer(m_removePlayer.get(), id, caller, players);
}

// Both change statements take game_id, then caller. The count is set even when INSERT OR IGNORE
// skipped a duplicate or the DELETE matched no row.
void SqliteGameFile::changePlayer(
    sqlite3_stmt *change, std::int64_t id, const std::string &caller, int players)
{
    // If BEGIN itself fails, fail throws before any transaction is open, so there is nothing to
    // roll back.
    exec("BEGIN");
    try {
        {
            const StatementUse use(change);
            sqlite3_bind_int64(change, 1, id);
            sqlite3_bind_text(change, 2, caller.data(), int(caller.size()), SQLITE_STATIC);
            stepDone(change);
        }
        {
            sqlite3_stmt *s = m_setPlayers.get();
            const StatementUse use(s);
            sqlite3_bind_int(s, 1, players);
            sqlite3_bind_int64(s, 2, id);
            stepDone(s);
        }
        exec("COMMIT");
    } catch (...) {
        // The rollback's own result is ignored, so the original exception is the one rethrown.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteGameFile::remove(const std::vector<std::int64_t> &ids)
{
    if (ids.empty())
        return;
    // One transaction, so that an expiry sweep costs one commit.
    exec("BEGIN");
    try {
        for (const std::int64_t id : ids) {
            // For each id, the game row and then its player rows, all inside the one transaction.
            for (sqlite3_stmt *s : { m_remove.get(), m_removePlayers.get() }) {
                const StatementUse use(s);
                sqlite3_bind_int64(s, 1, id);
                stepDone(s);
            }
        }
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

SqliteGameFile::Statement SqliteGameFile::prepare(const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    // On failure the statement stays null, and fail throws with the connection's message.
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        fail("prepare");
    return Statement(statement);
}

void SqliteGameFile::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

void SqliteGameFile::stepDone(sqlite3_stmt *statement)
{
    // Any other result counts as failure, including SQLITE_BUSY once the 1000 ms busy timeout has
    // run out.
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail("write");
}

void SqliteGameFile::fail(const char *what)
{
    throw StoreError(std::string(what) + ": " + sqlite3_errmsg(m_db));
}
