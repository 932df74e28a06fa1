#pragma once

#include "server/ServerOptions.h"

#include <optional>
#include <string>

// Reads the command line into settings. On --help or a bad value it prints
// the help or the error itself and returns nothing; exitCode says how to end.
std::optional<ServerOptions> parseLobbyOptions(int argc, char **argv, int &exitCode);
