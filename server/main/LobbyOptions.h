#pragma once

#include <optional>
#include <string>

#include "server/service/ServerOptions.h"

// Reads the command line into options. On --help or a bad value it prints
// the help or the error itself and returns nothing; exitCode says how to end.
std::optional<ServerOptions> parseLobbyOptions(int argc, char **argv, int &exitCode);
