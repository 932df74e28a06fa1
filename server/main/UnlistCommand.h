#pragma once

// `skarnel-lobby unlist <id> [--listen address] [--port port]`: asks the
// lobby running there to take one game off its list and to keep its owner
// from registering for a while. Returns the process's exit code.
int runUnlistCommand(int argc, char **argv);
