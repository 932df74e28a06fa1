#pragma once

#include <functional>

class MainWindow;
class SingleInstance;

// The program from the single-instance check to its end: a later start
// brings the running copy forward and ends; the first start shows the window
// and runs until its close has ended (after the withdraw of a hosted game).
// `started` sees the window once its show sequence has begun.
int runClient(SingleInstance &instance, const std::function<void(MainWindow &)> &started = {});
