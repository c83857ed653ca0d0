// Another program holding bqz.mdb, as the scheduler's copy instance does
// during a long write: takes the file's exclusive lock, says "bloqueada" on
// its standard output and keeps the lock until a line (or the end) arrives on
// its standard input, or until the milliseconds of its second argument pass.
#include <sqlite3.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: %s <base de datos> <milisegundos>\n", argv[0]);
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sin bloqueo: %s\n", db ? sqlite3_errmsg(db) : "sin memoria");
        sqlite3_close(db);
        return 1;
    }
    std::printf("bloqueada\n");
    std::fflush(stdout);
    pollfd entrada {STDIN_FILENO, POLLIN, 0};
    poll(&entrada, 1, std::atoi(argv[2]));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
